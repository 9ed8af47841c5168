/*
 * Pins the exact text the demo brain returns for the research steps: word pack, comment digest,
 * brief and follow-up. Requests are built as marker lines or JSON, handed to the answer function
 * of one step, and the result is compared as a string or as parsed JSON. Some brief tests feed on
 * digests made by demoDigestAnswer, so a change to the theme table or the digest shape shows up
 * there too. The last tests go through DemoBrain::complete, which picks the step from words in the
 * system prompt and must throw once its cancel token has fired.
 */
#include "brains/demo_brain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cancel.h"
#include "core/errors.h"
#include "core/json.h"
#include "research/brief_writer.h"
#include "research/digest.h"
#include "research/run.h"
#include "research/word_pack.h"
#include "sources/mock_source.h"

namespace zindra {
namespace {

// The digest request as the research run writes it.
std::string digestUser(const std::string& title, const std::vector<std::string>& texts) {
  Json comments = Json::array();
  for (const std::string& text : texts) comments.push_back({{"text", text}, {"likeCount", 1}, {"pinned", false}});
  Json video = {{"id", "my1"}, {"title", title}, {"caption", ""}, {"playCount", 1}, {"likeCount", 1}};
  return prettyJson(Json{{"video", video}, {"comments", comments}});
}

// Texts of the 80 demo comments requested for one video. The theme counts expected in the digest
// test depend on that number.
std::vector<std::string> demoCommentTextsOf(const std::string& videoId) {
  std::vector<std::string> texts;
  for (const CommentRecord& c : demoComments(videoId, 80)) texts.push_back(c.text);
  return texts;
}

// Parses an answer and checks that it is written the way the brain promises:
// compact, with non-ASCII characters as they are.
Json parseAnswer(const std::string& answer) {
  Json parsed = Json::parse(answer);
  EXPECT_EQ(answer, compactJson(parsed));
  // Comparing with compactJson would not notice escapes that the serialiser itself wrote, so they
  // are searched for separately.
  EXPECT_EQ(answer.find("\\u"), std::string::npos) << answer;
  return parsed;
}

// Returns member names in the order the object yields them. Callers expect orders that are not
// alphabetical, such as captionLanguage, hook, commentThemes, so Json has to keep insertion order.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

std::vector<std::string> themeNames(const Json& digest) {
  std::vector<std::string> names;
  for (const Json& theme : digest["commentThemes"]) names.push_back(theme["theme"]);
  return names;
}

TEST(DemoBrainWordPack, TermsFollowCountryAndKeyword) {
  struct Case {
    std::string user;
    std::string expected;
  };
  // Malaysia adds a third term with " Malaysia" appended; Singapore stops at two. The two marker
  // lines may come in either order. The keyword ends at the line break and is trimmed, so "  电饭煲
  // \r" gives 电饭煲. A missing line, or one holding only blanks including the ideographic space
  // U+3000, falls back to 空气炸锅.
  const std::vector<Case> cases = {
      {"国家：马来西亚\n中文词：空气炸锅",
       R"({"terms":[{"term":"空气炸锅","lang":"zh"},{"term":"空气炸锅","lang":"en"},{"term":"空气炸锅 Malaysia","lang":"en"}]})"},
      {"国家：新加坡\n中文词：空气炸锅", R"({"terms":[{"term":"空气炸锅","lang":"zh"},{"term":"空气炸锅","lang":"en"}]})"},
      {"国家：马来西亚\n中文词：  电饭煲 \r\n下一行", R"({"terms":[{"term":"电饭煲","lang":"zh"},{"term":"电饭煲","lang":"en"},{"term":"电饭煲 Malaysia","lang":"en"}]})"},
      {"国家：新加坡", R"({"terms":[{"term":"空气炸锅","lang":"zh"},{"term":"空气炸锅","lang":"en"}]})"},
      {"中文词：\u3000 \n国家：马来西亚", R"({"terms":[{"term":"空气炸锅","lang":"zh"},{"term":"空气炸锅","lang":"en"},{"term":"空气炸锅 Malaysia","lang":"en"}]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(demoWordPackAnswer(c.user), c.expected) << c.user;
}

TEST(DemoBrainWordPack, KeywordLineUsesFirstMarkerOnly) {
  // With two keyword lines the first one wins, and the country is still found after both.
  DemoKeyword read = readDemoKeyword("中文词：风扇\n中文词：冰箱\n国家：新加坡");
  EXPECT_EQ(read.keyword, "风扇");
  EXPECT_EQ(read.country, Country::SG);
}

TEST(DemoBrainJson, ReadJsonLooseNeverFails) {
  EXPECT_EQ(readJsonLoose("好的 {\"a\":1} 完"), Json::parse(R"({"a":1})"));
  // Each of these must give an empty object instead of throwing. The last one is well-formed JSON
  // nested 100000 arrays deep, so it is refused for its depth, which keeps a recursive reader from
  // running out of stack.
  const std::vector<std::string> broken = {
      "", "no braces", "} {", "{\"a\":", "{\"a\": 1,}", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"};
  for (const std::string& text : broken) EXPECT_EQ(readJsonLoose(text), Json::object()) << text.substr(0, 20);
  // Invalid UTF-8 is replaced, not fatal.
  EXPECT_TRUE(readJsonLoose("{\"a\":\"\xff\xfe\"} {")["a"].is_string());
}

TEST(DemoBrainDigest, EightyDemoCommentsHitEveryThemeInTableOrder) {
  const std::vector<std::string> texts = demoCommentTextsOf("my1");
  Json digest = parseAnswer(demoDigestAnswer(digestUser("Ready stock KL, 东马也寄", texts)));

  EXPECT_EQ(keysOf(digest), (std::vector<std::string>{"captionLanguage", "hook", "commentThemes", "obstacles"}));
  EXPECT_EQ(digest["captionLanguage"], "mixed");
  EXPECT_EQ(digest["hook"], "Ready stock KL, 东马也寄");

  // Themes come out in table order, not by count: 现货 with 4 hits stays ahead of 电压插头 with 8.
  // Reordering the theme table therefore changes this list, the counts below and the indexes used
  // in other tests.
  const std::vector<std::string> names = {"东马运费", "Shopee 比价", "真假", "现货", "电压插头", "尺码", "货到付款", "安装"};
  const std::vector<int> counts = {8, 8, 8, 4, 8, 4, 8, 8};
  // Fatal on mismatch, because the loop and the quote checks below index commentThemes by these
  // positions.
  ASSERT_EQ(themeNames(digest), names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(digest["commentThemes"][i]["count"], counts[i]) << names[i];
    EXPECT_EQ(keysOf(digest["commentThemes"][i]), (std::vector<std::string>{"theme", "count", "quote"}));
  }
  EXPECT_EQ(digest["commentThemes"][0]["quote"], "Postage to Sabah berapa? 🔥");
  EXPECT_EQ(digest["commentThemes"][4]["quote"], "电压 240V 吗 🔥");
  EXPECT_EQ(digest["commentThemes"][6]["quote"], "COD ada?");
  // The digest's obstacles are just the theme names again, in the same order.
  EXPECT_EQ(digest["obstacles"], Json(names));
}

TEST(DemoBrainDigest, UnmatchedCommentsFallBackToTheFirstThree) {
  // When no comment matches a theme, each of the first comments becomes its own entry under the
  // generic name 评论原句 with count 1. The empty title also makes the hook fall back to its fixed
  // sentence.
  Json two = parseAnswer(demoDigestAnswer(digestUser("", {"nice", "ok"})));
  EXPECT_EQ(two["hook"], "先比价再下单");
  EXPECT_EQ(two["commentThemes"], Json::parse(R"([{"theme":"评论原句","count":1,"quote":"nice"},)"
                                              R"({"theme":"评论原句","count":1,"quote":"ok"}])"));
  // The generic name is repeated once per entry; duplicates are not merged.
  EXPECT_EQ(two["obstacles"], Json({"评论原句", "评论原句"}));

  // Five unmatched comments are cut to three, keeping request order, so the last quote is "c".
  Json five = parseAnswer(demoDigestAnswer(digestUser("t", {"a", "b", "c", "d", "e"})));
  EXPECT_EQ(five["commentThemes"].size(), 3u);
  EXPECT_EQ(five["commentThemes"][2]["quote"], "c");
}

TEST(DemoBrainDigest, UnreadableRequestsGiveAnEmptyDigest) {
  // Covers empty text, text that is not JSON, fields of the wrong type, and a title that is a
  // number. They share one answer: a numeric title counts as no title, and a comments value that
  // is not an array counts as no comments.
  const std::vector<std::string> users = {"", "not json", R"({"comments":5,"video":"x"})", R"({"video":{"title":7}})"};
  for (const std::string& user : users) {
    EXPECT_EQ(demoDigestAnswer(user), R"({"captionLanguage":"mixed","hook":"先比价再下单","commentThemes":[],"obstacles":[]})")
        << user;
  }
  // A comment that is not an object, or has no text, still takes a fallback slot.
  Json odd = parseAnswer(demoDigestAnswer(R"({"comments":[3,{"likeCount":2}]})"));
  // The bare number 3 gives an empty quote but is not skipped, so both odd comments appear.
  EXPECT_EQ(odd["commentThemes"][0]["quote"], "");
  EXPECT_EQ(odd["commentThemes"].size(), 2u);
}

TEST(DemoBrainDigest, CodCountsOnlyAsAWholeWord) {
  struct Case {
    std::string text;
    bool cod;
  };
  // A letter, digit or underscore next to "cod" blocks the match, while brackets, spaces and
  // Chinese characters do not. That is why "可以cod吗" matches and "cod2" does not. The search must
  // go on after a failed occurrence: in "codes and cod" the first one is part of a word and the
  // second one counts. The Chinese phrase 货到付款 matches inside a longer sentence.
  const std::vector<Case> cases = {
      {"COD ada?", true},       {"boleh cod", true},     {"(Cod)", true},     {"可以cod吗", true},
      {"code please", false},   {"ecod", false},         {"cod_x", false},    {"cod2", false},
      {"x_cod", false},         {"9cod", false},         {"货到付款行吗", true}, {"codcod", false},
      {"codes and cod", true},
  };
  const DemoTheme& cashOnDelivery = demoThemes()[6];
  // The theme is picked by position, so this stops the test if the table was reordered, before the
  // cases run against the wrong theme.
  ASSERT_EQ(cashOnDelivery.theme, "货到付款");
  for (const Case& c : cases) EXPECT_EQ(demoThemeMatches(cashOnDelivery, c.text), c.cod) << c.text;
}

TEST(DemoBrainDigest, ThemeFragmentsIgnoreLetterCase) {
  EXPECT_TRUE(demoThemeMatches(demoThemes()[0], "POSTAGE KE SABAH"));
  EXPECT_TRUE(demoThemeMatches(demoThemes()[4], "240V ok?"));
  EXPECT_TRUE(demoThemeMatches(demoThemes()[3], "READY STOCK?"));
  // Apart from letter case the fragment must match literally: a hyphen does not stand in for the
  // space in "ready stock".
  EXPECT_FALSE(demoThemeMatches(demoThemes()[3], "ready-stock"));
}

// Ten digests of the demo comments, as the run would collect them.
Json tenDemoDigests() {
  Json digest = Json::parse(demoDigestAnswer(digestUser("Ready stock KL, 东马也寄", demoCommentTextsOf("my1"))));
  Json digests = Json::array();
  // The same digest ten times gives every theme ten video hits and ten times its count, so 8
  // comments become the 80 expected in the brief.
  for (int i = 0; i < 10; ++i) digests.push_back(digest);
  return digests;
}

TEST(DemoBrainBrief, TenDemoDigestsGiveThreeBuyingObstacles) {
  Json videos = Json::array();
  // Sits on the edge of the 100000 play threshold: 100000 itself counts and 99999 does not, which
  // gives 7 of 10 in the heat headline.
  const std::vector<double> plays = {412000, 288000, 190000, 167000, 154000, 132000, 100000, 99999, 87000, 76000};
  for (double play : plays) videos.push_back({{"title", "Ready stock KL, 东马也寄"}, {"playCount", play}});
  Json user = {{"keyword", "空气炸锅"}, {"countryLabel", "马来西亚"}, {"videoCount", 10}, {"videos", videos},
               {"digests", tenDemoDigests()}};
  // The text before the JSON has to be skipped by the reader, so the request is not valid JSON as
  // a whole.
  Json brief = parseAnswer(demoBriefAnswer("研究数据：\n" + prettyJson(user)));

  EXPECT_EQ(keysOf(brief), (std::vector<std::string>{"verdict", "heatHeadline", "heat", "whyHitHeadline",
                                                     "whyHitPoints", "whyHit", "obstacles", "angles"}));
  // All eight themes tie on ten video hits, so the first three in digest order are kept and the
  // rest dropped.
  EXPECT_EQ(brief["obstacles"], Json::parse(R"([
    {"theme":"东马运费","videoHits":10,"videoTotal":10,"commentCount":80,"quote":"Postage to Sabah berapa? 🔥","kind":"buy"},
    {"theme":"Shopee 比价","videoHits":10,"videoTotal":10,"commentCount":80,"quote":"Shopee cheaper sia","kind":"buy"},
    {"theme":"真假","videoHits":10,"videoTotal":10,"commentCount":80,"quote":"Authentic ke? Takut fake","kind":"buy"}])"));
  ASSERT_EQ(brief["angles"].size(), 3u);
  EXPECT_EQ(brief["angles"][0], Json::parse(R"({"title":"拍东马运费","do":"开场正面回答东马运费，别绕生活氛围。",
    "evidence":"出现在 10/10 条、约 80 条评论","quote":"Postage to Sabah berapa? 🔥"})"));
  EXPECT_EQ(brief["angles"][1]["title"], "拍 Shopee 比价");
  EXPECT_EQ(brief["angles"][2]["title"], "拍真假");
  // The verdict joins the angle titles with their leading 拍 removed and puts a single 先拍 in front,
  // so titles and verdict have to change together.
  EXPECT_EQ(brief["verdict"], "先拍东马运费、Shopee 比价、真假。演示样本，不是全网榜。");
  EXPECT_EQ(brief["heatHeadline"], "样本里 7/10 条过 10 万播");
  EXPECT_EQ(brief["heat"], "这是内置演示样本，不是全网指数。");
  EXPECT_EQ(brief["whyHitHeadline"], "标题直接打「Ready stock KL, 东马也寄」");
  EXPECT_EQ(brief["whyHitPoints"], Json({"标题直接打现货和运费", "口播英/巫/华混用", "评论围着运费和比价转"}));
  // whyHit is the three points run together, each closed with a full stop.
  EXPECT_EQ(brief["whyHit"], "标题直接打现货和运费。口播英/巫/华混用。评论围着运费和比价转。");
}

TEST(DemoBrainBrief, NoDataGivesTheFallbackAngles) {
  // Zero videos, an empty request and fields of the wrong type must all end in the same defaults,
  // including 这个词 for the keyword and 马来西亚 for the country label.
  for (const std::string& user : {std::string(R"({"videoCount":0,"digests":[]})"), std::string(""),
                                  std::string(R"({"keyword":null,"videos":"x","digests":{}})")}) {
    Json brief = parseAnswer(demoBriefAnswer(user));
    EXPECT_EQ(brief["obstacles"], Json::array()) << user;
    EXPECT_EQ(brief["angles"], Json::parse(R"([
      {"title":"拍运费透明表","do":"开场报东马运费和落地价。","evidence":"","quote":"Postage to Sabah berapa?"},
      {"title":"拍和 Shopee 同款对比","do":"并排标价和券后价。","evidence":"","quote":"Shopee cheaper sia"},
      {"title":"拍防伪","do":"Hologram 特写。","evidence":"","quote":"Authentic ke? Takut fake"}])"));
    EXPECT_EQ(brief["verdict"], "先拍运费透明表、和 Shopee 同款对比、防伪。演示样本，不是全网榜。");
    EXPECT_EQ(brief["heatHeadline"], "演示源这次没吐出视频。");
    EXPECT_EQ(brief["whyHitHeadline"], "「这个词」在马来西亚演示样本里，钩子是现货、运费和比价");
  }
}

// A theme of kind "content" gives an angle only when there is no "buy" obstacle. The ranking test
// below shows the opposite case, where the content theme is left out.
TEST(DemoBrainBrief, ContentOnlyThemeStillYieldsAnAngle) {
  const std::string user = R"({"keyword":"风扇","countryLabel":"新加坡","videoCount":3,
    "videos":[{"title":"","playCount":5}],"digests":[{"commentThemes":[{"theme":"安装","count":2}]}]})";
  Json brief = parseAnswer(demoBriefAnswer(user));
  EXPECT_EQ(brief["obstacles"], Json::parse(R"([{"theme":"安装","videoHits":1,"videoTotal":3,"commentCount":2,
    "quote":"","kind":"content"}])"));
  // The missing quote stays an empty string in the obstacle but is shown as a dash in the angle.
  EXPECT_EQ(brief["angles"], Json::parse(R"([{"title":"拍安装","do":"开场正面回答安装，别绕生活氛围。",
    "evidence":"出现在 1/3 条、约 2 条评论","quote":"—"}])"));
  EXPECT_EQ(brief["verdict"], "先拍安装。演示样本，不是全网榜。");
  EXPECT_EQ(brief["heatHeadline"], "样本里 0/3 条过 10 万播");
  EXPECT_EQ(brief["whyHitHeadline"], "「风扇」在新加坡演示样本里，钩子是现货、运费和比价");
}

TEST(DemoBrainBrief, ThemesRankByVideoSpreadThenFirstMeeting) {
  // "尺码" is met first but in one video only; "想看下一条" is a content wish and
  // gives no angle while buying obstacles exist; a theme named twice in one
  // digest counts that video once; an entry without a count adds 1.
  Json digests = Json::parse(R"([
    {"commentThemes":[{"theme":"尺码","count":5,"quote":""},{"theme":"运费","quote":"","count":1},
                      {"theme":"运费","count":2,"quote":"Postage?"},{"theme":"","count":9}]},
    {"commentThemes":[{"theme":"想看下一条","count":3},{"theme":"运费"},{"theme":"Plug","count":1}]},
    {"commentThemes":[{"theme":"想看下一条","count":1,"quote":"next pls"},{"theme":"Plug","quote":"G?"}]},
    "not a digest"])");
  Json brief = parseAnswer(demoBriefAnswer(Json({{"videoCount", 2}, {"digests", digests}}).dump()));
  // 运费 collects 1 + 2 from the first digest and 1 from the second, so 4 comments in 2 videos, and
  // its quote is the first non-empty one. 尺码 has 5 comments but one video, so it falls off the
  // list of three. The total is 4, the number of digest entries including the string, because
  // videoCount is only 2; in the content-only test videoCount 3 exceeds one digest and gives 3.
  EXPECT_EQ(brief["obstacles"], Json::parse(R"([
    {"theme":"运费","videoHits":2,"videoTotal":4,"commentCount":4,"quote":"Postage?","kind":"buy"},
    {"theme":"想看下一条","videoHits":2,"videoTotal":4,"commentCount":4,"quote":"next pls","kind":"content"},
    {"theme":"Plug","videoHits":2,"videoTotal":4,"commentCount":2,"quote":"G?","kind":"buy"}])"));
  ASSERT_EQ(brief["angles"].size(), 2u);
  EXPECT_EQ(brief["angles"][1]["title"], "拍 Plug");
  EXPECT_EQ(brief["angles"][1]["evidence"], "出现在 2/4 条、约 2 条评论");
  EXPECT_EQ(brief["verdict"], "先拍运费、Plug。演示样本，不是全网榜。");
}

TEST(DemoBrainFollowUp, AnswersByQuestionTopic) {
  const std::string complaint =
      "只看已有评论：抱怨集中在运费和真假。原话 Postage to Sabah berapa? 以及 Authentic ke? Takut fake。演示模式不会重新搜索。";
  const std::string country = "换国家要新开一场研究。演示源可以切马来/新加坡，但不会沿用这场的视频。";
  const std::string other = "演示模式只用这场已经拉到的样本回答，不会重新搜索。";
  struct Case {
    std::string user;
    std::string expected;
  };
  // Topics are matched by words in the question, ignoring letter case, as SHOPEE shows. Without
  // the 卖家追问 marker the whole text is taken as the question, so 运费 is still found there.
  const std::vector<Case> cases = {
      {"已有研究数据：\n{}\n\n卖家追问：只看差评", complaint},
      {"卖家追问：SHOPEE 呢", complaint},
      {"卖家追问：换成新加坡呢", country},
      {"卖家追问：为什么", other},
      // Only the question counts, not the research data before it.
      {"已有研究数据：\n{\"theme\":\"运费\",\"country\":\"新加坡\"}\n\n卖家追问：为什么", other},
      {"没有标记，问运费", complaint},
      {"", other},
  };
  for (const Case& c : cases) EXPECT_EQ(demoFollowUpAnswer(c.user), c.expected) << c.user;
}

TEST(DemoBrainComplete, ChoosesTheAnswerByMarkerWords) {
  DemoBrain brain;
  EXPECT_EQ(brain.id(), "demo");
  // Carries the markers of several steps on purpose: only the system prompt may decide which step
  // answers.
  const std::string user = "国家：新加坡\n中文词：风扇\n卖家追问：为什么";
  EXPECT_EQ(brain.complete("你是搜词助手", user, nullptr), demoWordPackAnswer(user));
  EXPECT_EQ(brain.complete("扩成词包", user, nullptr), demoWordPackAnswer(user));
  // Holds the marker of the digest and that of the brief; the digest has to be tested first.
  EXPECT_EQ(brain.complete("评论压缩，也是 Zindra 研究员", user, nullptr), demoDigestAnswer(user));
  EXPECT_EQ(brain.complete("你是 Zindra 研究员。", user, nullptr), demoBriefAnswer(user));
  EXPECT_EQ(brain.complete("请写中文 brief", user, nullptr), demoBriefAnswer(user));
  // No marker matches, so the follow-up answer is the default.
  EXPECT_EQ(brain.complete("你是研究助手", user, nullptr), "演示模式只用这场已经拉到的样本回答，不会重新搜索。");

  // A token that has not fired must behave like no token at all.
  CancelToken live;
  EXPECT_EQ(brain.complete("你是搜词助手", user, &live), demoWordPackAnswer(user));
}

// The research prompts as the pipeline sends them: a prompt reworded without
// its marker would be answered as another step, and demo mode would break.
TEST(DemoBrainComplete, RecognisesEveryPromptThePipelineSends) {
  DemoBrain brain;
  const std::string wordPackUser = wordPackUserMessage("电风扇", Country::SG);
  EXPECT_EQ(brain.complete(wordPackPrompt, wordPackUser, nullptr),
            R"({"terms":[{"term":"电风扇","lang":"zh"},{"term":"电风扇","lang":"en"}]})");

  const std::string digestUserText = digestUser("Ready stock!", {"Postage to Sabah berapa?"});
  EXPECT_EQ(brain.complete(digestPrompt, digestUserText, nullptr), demoDigestAnswer(digestUserText));

  const std::string briefUser = R"({"keyword":"电风扇","countryLabel":"新加坡","videoCount":0})";
  for (const char* dataMode : {"demo", "live"}) {
    EXPECT_EQ(brain.complete(briefSystemPrompt(dataMode), briefUser, nullptr), demoBriefAnswer(briefUser)) << dataMode;
  }

  ResearchSession session;
  session.dataMode = "demo";
  // Built once, before the loop changes dataMode, so only the system prompt varies between the two
  // passes.
  const std::string followUpUser = followUpUserMessage(session, "只看差评");
  for (const char* dataMode : {"demo", "live"}) {
    session.dataMode = dataMode;
    EXPECT_EQ(brain.complete(followUpSystemPrompt(session), followUpUser, nullptr),
              "只看已有评论：抱怨集中在运费和真假。原话 Postage to Sabah berapa? 以及 Authentic ke? Takut fake。"
              "演示模式不会重新搜索。")
        << dataMode;
  }
}

TEST(DemoBrainComplete, CancelledCallFailsWithAbort) {
  DemoBrain brain;
  CancelToken token;
  token.fire();
  EXPECT_THROW(brain.complete("你是搜词助手", "中文词：风扇", &token), AbortError);
  // Empty prompts would otherwise get the default follow-up answer, so this shows that
  // cancellation is not tied to a recognised step.
  EXPECT_THROW(brain.complete("", "", &token), AbortError);
}

}  // namespace
}  // namespace zindra
