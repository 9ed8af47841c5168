/*
 * Checks the brief writer from the prompt it sends to the Markdown it returns, mostly against
 * literal text, so a changed word or line break shows up as a failure. ScriptedBrain takes the
 * place of the model: it returns a canned answer and keeps the system prompt, user message and
 * signal for inspection. Most WriteBrief tests go through briefFor, with or without the videos and
 * comments of Sample. The later tests call the render, parse and extract functions directly, in
 * places feeding rendered text back to the parser.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/helpers.h"
#include "core/text.h"
#include "research/brief_writer.h"

using namespace zindra;

namespace {

// Answers every call from a script and keeps what it was sent.
class ScriptedBrain : public Brain {
 public:
  // Takes a function rather than a text so that a test can make the call throw.
  explicit ScriptedBrain(std::function<std::string()> script) : script_(std::move(script)) {}
  explicit ScriptedBrain(std::string answer) : script_([answer] { return answer; }) {}
  std::string id() const override { return "scripted"; }
  std::string complete(const std::string& system, const std::string& user, Signal signal) override {
    // Comes before the fields are set, so a call that is aborted here leaves what an earlier call
    // recorded.
    checkAborted(signal);
    this->system = system;
    this->user = user;
    this->signal = signal;
    return script_();
  }
  std::string system;
  std::string user;
  Signal signal = nullptr;

 private:
  std::function<std::string()> script_;
};

// The texts are built from the id, so a value that lands on the wrong video can be told apart.
VideoRecord makeVideo(const std::string& id, double plays, double likes, double comments) {
  VideoRecord v;
  v.id = id;
  v.title = "title " + id;
  v.caption = "caption " + id;
  v.author = "author_" + id;
  v.playCount = plays;
  v.likeCount = likes;
  v.commentCount = comments;
  return v;
}

// Ids are numbered per video ("v1-0", "v1-1" and so on), so no two comments share one. The tests
// here count the comments; the text is the same throughout.
std::vector<CommentRecord> makeComments(const std::string& videoId, int count) {
  std::vector<CommentRecord> out(count);
  for (int i = 0; i < count; ++i) {
    out[i].id = videoId + "-" + std::to_string(i);
    out[i].videoId = videoId;
    out[i].text = "text";
  }
  return out;
}

// Two videos whose totals are 1234567 plays, 51200 likes, 7000 listed and
// 1800 pulled comments.
struct Sample {
  std::vector<VideoRecord> videos{makeVideo("v1", 1000000, 50000, 6000), makeVideo("v2", 234567, 1200, 1000)};
  CommentsByVideo comments{{"v1", makeComments("v1", 1200)}, {"v2", makeComments("v2", 600)}};

  // Uses the videos and comments as they stand at the call, so tests that alter the sample do so
  // first.
  ResearchSample of(const std::string& dataMode) const {
    return {.country = "MY", .keyword = "风扇", .videos = videos, .commentsByVideo = comments, .dataMode = dataMode};
  }
};

// By default there are no videos, which is itself a case: obstacle totals then fall back to 10 and
// the heat section has no line of sample totals.
Brief briefFor(const std::string& answer, const std::vector<VideoRecord>& videos = {},
               const CommentsByVideo& comments = {}, const std::string& dataMode = "live") {
  ScriptedBrain brain(answer);
  return writeBrief(
      brain, {.country = "MY", .keyword = "风扇", .videos = videos, .commentsByVideo = comments, .dataMode = dataMode},
      nullptr);
}

// Keeps empty lines, and a final newline adds an empty last entry: "a\n" gives "a" and "". The
// line counts and the use of back() below depend on that.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  out.push_back(text.substr(start));
  return out;
}

std::vector<std::string> titlesOf(const std::vector<AngleItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.title);
  return out;
}

}  // namespace

TEST(BriefPrompt, HasSixteenLinesWithIndentedExampleAndDemoRule) {
  const auto promptLines = lines(briefPrompt);
  ASSERT_EQ(promptLines.size(), 16u);
  for (int i = 2; i <= 8; ++i) {
    EXPECT_TRUE(startsWith(promptLines[i], "  \"") && !startsWith(promptLines[i], "   ")) << promptLines[i];
  }
  EXPECT_EQ(promptLines[1], "{");
  EXPECT_EQ(promptLines[9], "}");
  // The prompt ends with rule 5 and no newline. The demo rule is therefore joined with "\n" and
  // has to carry the number 6, as checked below.
  EXPECT_EQ(promptLines[15], "5. 中文正文。");
  EXPECT_TRUE(contains(briefPrompt, "Zindra 研究员"));

  Sample sample;
  ScriptedBrain live("{}");
  writeBrief(live, sample.of("live"), nullptr);
  EXPECT_EQ(live.system, briefPrompt);

  ScriptedBrain demo("{}");
  const Brief brief = writeBrief(demo, sample.of("demo"), nullptr);
  EXPECT_EQ(demo.system, std::string(briefPrompt) + "\n" + demoBriefRule);
  EXPECT_EQ(lines(demo.system).back(),
            "6. 这批视频和评论是产品内置演示样本，不是真 TikTok。verdict 必须点明「演示样本」，禁止写成真实市场结论。");
  EXPECT_TRUE(contains(brief.markdown, std::string("> **") + demoNotice + "**"));
  // briefFor runs in "live" mode by default, so the same sample must come out without the notice.
  EXPECT_FALSE(contains(briefFor("{}", sample.videos, sample.comments).markdown, demoNotice));
}

TEST(BriefUserMessage, CarriesTheSampleInDocumentedOrder) {
  Sample sample;
  // The emoji begins at position 240 and takes more than one unit in UTF-8 or UTF-16. A cut after
  // 240 units would split it, so the expected caption stops at the 239 letters.
  sample.videos[0].caption = std::string(239, 'a') + "😀tail";  // the emoji would straddle the cut
  CommentDigest digest;
  digest.videoId = "v1";
  digest.captionLanguage = "ms";
  digest.hook = "钩子";
  sample.videos.push_back(makeVideo("v3", 5, 1, 0));  // no kept comments

  // An empty data mode is expected to reach the message as "live".
  ResearchSample withGap = sample.of("");
  withGap.digests = {digest};
  // No incomplete flag is set here; the gap is the one sign of it, and the message is expected to
  // say incomplete: true.
  withGap.gaps = {"缺口一"};
  const Json message = Json::parse(briefUserMessage(withGap));
  std::vector<std::string> keys;
  for (const auto& [key, value] : message.items()) keys.push_back(key);
  // The order is part of the contract and is not alphabetical, so the test also relies on Json
  // keeping members in the order they were added.
  EXPECT_EQ(keys, (std::vector<std::string>{"country", "countryLabel", "keyword", "sortRule", "incomplete", "gaps",
                                            "dataMode", "videoCount", "commentTotal", "sampleTotals", "videos",
                                            "digests"}));
  EXPECT_EQ(message["countryLabel"], "马来西亚");
  EXPECT_EQ(message["sortRule"], sortRuleText);
  EXPECT_EQ(message["incomplete"], true);
  EXPECT_EQ(message["gaps"], Json::array({"缺口一"}));
  EXPECT_EQ(message["dataMode"], "live");
  EXPECT_EQ(message["videoCount"], 3);
  EXPECT_EQ(message["commentTotal"], 1800);
  // The third video adds 5 plays, 1 like and no comments: 1234567 + 5 = 1234572 and 51200 + 1 =
  // 51201. Pulled comments stay at 1200 + 600 = 1800.
  EXPECT_EQ(message["sampleTotals"].dump(),
            R"({"plays":1234572,"likes":51201,"commentsListed":7000,"commentsPulled":1800})");

  const Json& first = message["videos"][0];
  std::vector<std::string> videoKeys;
  for (const auto& [key, value] : first.items()) videoKeys.push_back(key);
  EXPECT_EQ(videoKeys, (std::vector<std::string>{"id", "title", "caption", "author", "playCount", "likeCount",
                                                 "commentCount", "commentsPulled"}));
  EXPECT_EQ(first["caption"], std::string(239, 'a'));
  EXPECT_EQ(first["commentsPulled"], 1200);
  // v3 has no entry in the comment map, which must count as 0 rather than fail.
  EXPECT_EQ(message["videos"][2]["commentsPulled"], 0);
  EXPECT_EQ(message["digests"][0]["hook"], "钩子");

  // Pretty JSON with non-ASCII text as it is.
  ResearchSample singapore = sample.of("demo");
  singapore.country = "SG";
  const std::string text = briefUserMessage(singapore);
  EXPECT_TRUE(contains(text, "\n  \"countryLabel\": \"新加坡\",\n"));
  EXPECT_TRUE(contains(text, "\"dataMode\": \"demo\""));
}

TEST(WriteBrief, RendersTheWholeDocumentFromAFullAnswer) {
  Sample sample;
  // The second obstacle is sparse on purpose. Its hits come as the string "2", its missing total
  // becomes the number of videos, giving 2/2, and its missing comment count and quote leave no
  // trace in the line.
  const Brief brief = briefFor(R"({
    "verdict":" 先拍运费透明 ","heatHeadline":"热度集中在头部","heat":"只是样本",
    "whyHitHeadline":"痛点开场","whyHit":"开场就答运费",
    "obstacles":[{"theme":"东马运费","videoHits":6,"videoTotal":10,"commentCount":400,
                  "quote":"Postage to Sabah berapa?","kind":"buy"},
                 {"theme":"想看安装","videoHits":"2","kind":"content"}],
    "angles":[{"title":"拍东马运费透明表","do":"开场报价","evidence":"出现在 6/10 条、约 400 条",
               "quote":"Postage to Sabah berapa?"}]})",
                               sample.videos, sample.comments);
  // Large totals are shown in units of ten thousand with one decimal: 1234567 gives 123.5万 and
  // 51200 gives 5.1万, while 7000 and 1800 stay plain. The headline comes before the totals and the
  // heat text after them.
  const std::string expected = std::string("# Zindra brief：风扇 · 马来西亚\n\n先拍运费透明\n排序规则：") + sortRuleText +
                               "\n\n## 可拍角度\n\n"
                               "**1 | 拍东马运费透明表**\n开场报价\n证据：出现在 6/10 条、约 400 条\n"
                               "当地原话：`Postage to Sabah berapa?`\n\n"
                               "## 热度\n\n热度集中在头部\n"
                               "样本合计：播放 123.5万 · 点赞 5.1万 · 视频评 7000（交叉用已拉 1800 条）。\n只是样本\n\n"
                               "## 为什么像会火\n\n痛点开场\n开场就答运费\n\n"
                               "## 评论交叉\n\n"
                               "- **东马运费**：出现在 6/10 条、覆盖约 400 条评论。原话：`Postage to Sabah berapa?`\n"
                               "- **想看安装**：出现在 2/2 条。\n";
  EXPECT_EQ(brief.markdown, expected);
  // The answer has spaces around the verdict; they are trimmed both here and in the document.
  EXPECT_EQ(brief.verdict, "先拍运费透明");
  EXPECT_EQ(brief.sortRule, sortRuleText);
  ASSERT_EQ(brief.obstacles.size(), 2u);
  EXPECT_EQ(brief.obstacles[1].videoHits, 2);
  EXPECT_EQ(brief.obstacles[1].videoTotal, 2);
  EXPECT_EQ(brief.obstacles[1].kind, "content");
  ASSERT_EQ(brief.angleItems.size(), 1u);
  EXPECT_EQ(brief.angleItems[0].doText, "开场报价");
}

TEST(WriteBrief, ReadsFencedAndProseWrappedAnswersLikeBareOnes) {
  const std::string object = R"({"verdict":"拍运费","heat":"h"})";
  const std::string bare = briefFor(object).markdown;
  // The bare answer is the yardstick: a code fence, or sentences before and after the object, must
  // not change a byte of the document.
  for (const std::string& answer : {"```json\n" + object + "\n```", "好的，brief 如下：\n" + object + "\n以上。"}) {
    EXPECT_EQ(briefFor(answer).markdown, bare) << answer;
  }
}

TEST(WriteBrief, FillsEveryMissingPieceWithItsFallback) {
  // An empty object is a valid answer, unlike text with no object at all, which throws. Each
  // section gets its own fallback sentence, but the verdict just stays empty.
  const Brief brief = briefFor("{}");
  EXPECT_EQ(brief.heat, "样本不足，无法判断热度。");
  EXPECT_EQ(brief.whyHit, "文案样本不足。");
  EXPECT_EQ(brief.commentCross, "评论还没交叉完。");
  EXPECT_EQ(brief.angles, "证据不足，暂不给拍摄角度。");
  EXPECT_TRUE(brief.obstacles.empty());
  EXPECT_TRUE(brief.angleItems.empty());
  EXPECT_TRUE(brief.whyHitPoints.empty());
  EXPECT_EQ(brief.verdict, "");
  // No videos: no sample line, so the heat section holds the fallback alone.
  EXPECT_TRUE(contains(brief.markdown, "## 热度\n\n样本不足，无法判断热度。\n\n"));
  EXPECT_FALSE(contains(brief.markdown, "样本合计"));
}

TEST(WriteBrief, KeepsAnEmptyHeatAndTheTextsUntrimmed) {
  Sample sample;
  // Heat that is present but empty is not the same as missing heat: no fallback sentence appears,
  // and the headline and totals stand alone. The spaces and newline in whyHit must survive, unlike
  // those around a verdict.
  const Brief brief = briefFor(R"({"heat":"","heatHeadline":"头部集中","whyHit":"  原样 \n"})", sample.videos,
                               sample.comments);
  EXPECT_EQ(brief.heat, "");
  EXPECT_EQ(brief.whyHit, "  原样 \n");
  EXPECT_TRUE(contains(brief.markdown,
                       "## 热度\n\n头部集中\n样本合计：播放 123.5万 · 点赞 5.1万 · 视频评 7000（交叉用已拉 1800 条）。\n\n"));
}

TEST(WriteBrief, TakesFourWhyPointsButJoinsThemAllForTheText) {
  // Seven entries go in. The list trims them, drops the blank one and stops after four; the text
  // joins all seven untouched, so the blank entry shows as an empty line and " 二 " keeps its
  // spaces.
  const Brief brief = briefFor(R"({"whyHitPoints":["一"," 二 ","","三","四","五","六"]})");
  EXPECT_EQ(brief.whyHitPoints, (std::vector<std::string>{"一", "二", "三", "四"}));
  EXPECT_EQ(brief.whyHit, "一\n 二 \n\n三\n四\n五\n六");
}

TEST(WriteBrief, TreatsMembersOfTheWrongTypeAsAbsent) {
  // Scalars are read more freely in some places than in others. The point 1 becomes "1" and null
  // becomes an empty line in the joined text, but an angle titled 7 is dropped. "8" reads as 8 and
  // true as 1, while "abc" is no number, so the total falls back to 10. The commentCross object is
  // ignored and its text is rendered from the one obstacle left.
  const Brief brief = briefFor(R"({"heat":5,"verdict":["x"],"commentCross":{"a":1},
    "whyHitPoints":[1,null," a "],
    "angles":[{"title":7},{"title":"ok","do":3},"plain",null],
    "obstacles":[{"theme":"运费","videoHits":"8","videoTotal":"abc","commentCount":true},{"theme":9},3]})");
  EXPECT_EQ(brief.heat, "样本不足，无法判断热度。");
  EXPECT_EQ(brief.verdict, "");
  EXPECT_EQ(brief.whyHitPoints, (std::vector<std::string>{"1", "a"}));
  EXPECT_EQ(brief.whyHit, "1\n\n a ");
  ASSERT_EQ(brief.angleItems.size(), 1u);
  EXPECT_EQ(brief.angleItems[0].title, "ok");
  EXPECT_EQ(brief.angleItems[0].doText, "");
  ASSERT_EQ(brief.obstacles.size(), 1u);
  EXPECT_EQ(brief.obstacles[0].videoHits, 8);
  EXPECT_EQ(brief.obstacles[0].videoTotal, 10);
  EXPECT_EQ(brief.obstacles[0].commentCount, 1);
  EXPECT_EQ(brief.commentCross, "- **运费**：出现在 8/10 条、覆盖约 1 条评论。");
}

TEST(WriteBrief, KeepsTheFirstThreeTitledAngles) {
  // Untitled and blank-titled angles are passed over before counting. A, B and C are therefore
  // kept although C is the fifth entry, and D falls past the limit of three.
  const Brief brief = briefFor(R"({"angles":[{"title":"A"},{"title":"  "},{"title":"B"},{"do":"x"},{"title":"C"},
                                            {"title":"D"}]})");
  EXPECT_EQ(titlesOf(brief.angleItems), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(WriteBrief, ParsesAnglesWrittenAsTextAndRendersThemAgain) {
  // Here angles is one string instead of a list. Each numbered line becomes an item, the closing 。
  // is left out of the title, and the quote moves to its own field.
  const Brief brief = briefFor(
      R"({"angles":"1. 拍东马运费透明表。原话：Postage to Sabah berapa?\n2. 拍和 Shopee 同款对比。\n3. 拍防伪。"})");
  EXPECT_EQ(titlesOf(brief.angleItems),
            (std::vector<std::string>{"拍东马运费透明表", "拍和 Shopee 同款对比", "拍防伪"}));
  EXPECT_EQ(brief.angleItems[0].quote, "Postage to Sabah berapa?");
  EXPECT_EQ(lines(brief.angles).front(), "**1 | 拍东马运费透明表**");
}

TEST(WriteBrief, ParsesObstaclesFromCommentCrossWhenTheListIsMissing) {
  // A written total of 0 counts as unknown, so 3/0 is not taken literally.
  const Brief brief = briefFor(R"({"commentCross":"- **运费**：出现在 3/0 条、覆盖约 20 条评论。"})");
  ASSERT_EQ(brief.obstacles.size(), 1u);
  EXPECT_EQ(brief.obstacles[0].theme, "运费");
  EXPECT_EQ(brief.obstacles[0].videoTotal, 10);  // no videos: a total of 10
  EXPECT_EQ(brief.obstacles[0].commentCount, 20);
}

TEST(WriteBrief, DefaultsObstacleTotalsToTheNumberOfVideos) {
  Sample sample;
  // The three cases are a zero total, a missing one and a numeric string. The first two take the
  // sample's 2 videos and the third keeps its 7.
  const Brief brief = briefFor(R"({"obstacles":[{"theme":"a","videoTotal":0},{"theme":"b"},{"theme":"c","videoTotal":"7"}]})",
                               sample.videos, sample.comments);
  ASSERT_EQ(brief.obstacles.size(), 3u);
  EXPECT_EQ(brief.obstacles[0].videoTotal, 2);
  EXPECT_EQ(brief.obstacles[1].videoTotal, 2);
  EXPECT_EQ(brief.obstacles[2].videoTotal, 7);
}

TEST(WriteBrief, PassesOnBrainAndAnswerFailures) {
  const ResearchSample emptySample{.country = "MY", .keyword = "k", .dataMode = "live"};
  // The return type has to be spelled out: a lambda that just throws is deduced to return void and
  // would not fit a function returning std::string.
  ScriptedBrain failing([]() -> std::string { throw ZindraError("brain_http", "模型服务出错"); });
  EXPECT_THROW(writeBrief(failing, emptySample, nullptr), ZindraError);

  try {
    briefFor("没有 JSON");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "模型没有返回 JSON 对象");
  }
  // An object holding 100000 nested arrays must end in a parse error the caller can catch, not in
  // exhausted stack.
  const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_THROW(briefFor(deep), Json::parse_error);

  CancelToken token;
  // Fired before the call, so writeBrief has to throw AbortError and return no brief.
  token.fire();
  ScriptedBrain brain("{}");
  EXPECT_THROW(writeBrief(brain, emptySample, &token), AbortError);

  CancelToken live;
  writeBrief(brain, emptySample, &live);
  // The very same token must reach the brain, since a cancel during a long model call can take
  // effect only through it.
  EXPECT_EQ(brain.signal, &live);
}

TEST(RenderBriefMarkdown, MarksIncompleteRunsAndDemoData) {
  BriefDocument doc;
  doc.keyword = "风扇";
  doc.country = "SG";
  doc.incomplete = true;
  doc.gaps = {"搜索中途停止", "还没搜到视频"};
  doc.demo = true;
  doc.heat = "h";
  doc.whyHit = "w";
  doc.commentCross = "c";
  doc.angles = "a";
  // Fixes the order at the top: title with the incomplete mark, demo notice, sort rule, then the
  // gaps joined by "；". Country code SG appears as its Chinese name.
  EXPECT_EQ(renderBriefMarkdown(doc), std::string("# 【不完整】Zindra brief：风扇 · 新加坡\n\n> **") + demoNotice +
                                          "**\n\n排序规则：" + sortRuleText +
                                          "\n\n> 缺口：搜索中途停止；还没搜到视频\n\n## 可拍角度\n\na\n\n"
                                          "## 热度\n\nh\n\n## 为什么像会火\n\nw\n\n## 评论交叉\n\nc\n");

  doc.incomplete = false;  // gaps alone are not shown
  doc.demo = false;
  EXPECT_FALSE(contains(renderBriefMarkdown(doc), "缺口"));
  EXPECT_TRUE(startsWith(renderBriefMarkdown(doc), "# Zindra brief：风扇 · 新加坡\n\n排序规则："));
}

TEST(RenderAngles, WritesTheFixedBlockShape) {
  // The first angle has no `do` text and the second has no evidence or quote missing marks: an
  // empty `do` leaves a blank line under the title, whereas a missing evidence or quote line is
  // left out entirely.
  AngleItem bare;
  bare.title = "拍运费";
  bare.evidence = "出现在 3/10 条";
  AngleItem full;
  full.title = "拍防伪";
  full.doText = "开箱对比";
  full.quote = "ori ke?";
  EXPECT_EQ(renderAngles({bare, full}),
            "**1 | 拍运费**\n\n证据：出现在 3/10 条\n\n**2 | 拍防伪**\n开箱对比\n当地原话：`ori ke?`");
  EXPECT_EQ(renderAngles({}), "");
}

TEST(RenderObstacles, WritesCountsOnlyWhenKnown) {
  // The fields are theme, hits, total, comment count, quote and kind. A comment count of 0 means
  // unknown and drops that clause, and 1.5 hits must print as 1.5 while 10 prints without
  // decimals.
  ObstacleItem known{"运费", 6, 10, 400, "berapa?", "buy"};
  ObstacleItem unknown{"尺码", 1.5, 10, 0, "", "buy"};
  EXPECT_EQ(renderObstacles({known, unknown}),
            "- **运费**：出现在 6/10 条、覆盖约 400 条评论。原话：`berapa?`\n- **尺码**：出现在 1.5/10 条。");
}

TEST(ParseAngleText, RecoversRenderedAngles) {
  // One angle has every field and the other lacks `do` and evidence, so the round trip also shows
  // that empty fields come back empty and do not pick up a neighbouring line.
  AngleItem a{"拍东马运费", "开场报价", "出现在 6/10 条、约 400 条", "Postage to Sabah berapa?"};
  AngleItem b{"拍 Shopee 比价", "", "", "lagi murah"};
  const auto parsed = parseAngleText(renderAngles({a, b}));
  ASSERT_EQ(parsed.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const AngleItem& expected = i == 0 ? a : b;
    EXPECT_EQ(parsed[i].title, expected.title);
    EXPECT_EQ(parsed[i].doText, expected.doText);
    EXPECT_EQ(parsed[i].evidence, expected.evidence);
    EXPECT_EQ(parsed[i].quote, expected.quote);
  }
}

TEST(ParseAngleText, ReadsLooselyNumberedText) {
  // Text before the first number is ignored. Item 2 keeps its first evidence line; the second one
  // goes neither into evidence nor into the body. "4|" is followed by a quote and no title, so the
  // title is made from the number.
  const auto items = parseAngleText(
      "前言不算\n\n\n  2、**拍开箱** 证据：出现在 4/10 条\n证据：另一条\n  **先放价格表**\n3 秒内报价\n"
      "4| 原话：「Boleh COD?」\n");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].title, "拍开箱");
  EXPECT_EQ(items[0].evidence, "出现在 4/10 条");
  EXPECT_EQ(items[0].doText, "先放价格表");
  // A line that begins with a number starts a new angle, even inside a body.
  EXPECT_EQ(items[1].title, "秒内报价");
  EXPECT_EQ(items[2].title, "角度 4");
  EXPECT_EQ(items[2].quote, "Boleh COD?");
  EXPECT_TRUE(parseAngleText(" \n ").empty());
  EXPECT_TRUE(parseAngleText("没有编号的角度").empty());
}

TEST(ParseObstacleText, ReadsRenderedLinesAndSkipsTheRest) {
  ObstacleItem shipping{"东马运费", 6, 10, 400, "Postage to Sabah berapa?", "buy"};
  ObstacleItem wish{"想看安装", 2, 10, 0, "", "content"};
  // Two rendered lines come first, followed by lines to skip: two marked as not counted or not a
  // buying obstacle, one with no count, and one with a theme of 81 characters. The last line has
  // no bold, no colon and spaces around the slash, yet it must be read.
  const std::string text = renderObstacles({shipping, wish}) +
                           "\n\n- **运费**：出现在 3/10 条，不计入统计。\n"
                           "• 正品：出现在 3/10 条，不是购买障碍\n"
                           "没有出现次数的一行\n"
                           "* " + std::string(81, 'x') + "：出现在 1/10 条\n"
                           "* 下一条 出现在 2 / 0 条 覆盖 5 条";
  const auto items = parseObstacleText(text, 7);
  ASSERT_EQ(items.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    const ObstacleItem& expected = i == 0 ? shipping : wish;
    EXPECT_EQ(items[i].theme, expected.theme);
    EXPECT_EQ(items[i].videoHits, expected.videoHits);
    EXPECT_EQ(items[i].videoTotal, expected.videoTotal);
    EXPECT_EQ(items[i].commentCount, expected.commentCount);
    EXPECT_EQ(items[i].quote, expected.quote);
    // Rendered lines do not carry the kind, so the parser has to work it out from the text.
    EXPECT_EQ(items[i].kind, expected.kind);
  }
  EXPECT_EQ(items[2].theme, "下一条");
  // The line says 2 / 0, so the total comes from the second argument, 7.
  EXPECT_EQ(items[2].videoTotal, 7);
  EXPECT_EQ(items[2].commentCount, 5);
  EXPECT_EQ(items[2].kind, "content");
}

TEST(ExtractQuote, FindsCodeSpansThenSaidMarks) {
  // A code span beats the said mark, and the first span wins, trimmed. After the mark, brackets or
  // quotes bound the text; otherwise it runs to the newline, without asterisks or a closing 。. A
  // carriage return before that spoils the candidate, so the next mark is tried. Each invalid byte
  // comes out as U+FFFD, the three bytes EF BF BD.
  struct Case {
    std::string text;
    std::string quote;
  } cases[] = {
      {"前 `  first ` 后 `second`", "first"},
      {"原话：「Boleh COD?」后面", "Boleh COD?"},
      {"原话: 'ready stock ka' 吗", "ready stock ka"},
      {"原话：Postage to Sabah berapa?\n下一行", "Postage to Sabah berapa?"},
      {"原话：\n\n  **lagi** murah 。", "lagi murah"},
      {"原话：cut at a carriage return\r原话：second one", "second one"},
      {"原话：", ""},
      {"没有引用", ""},
      {"原话：\xff\xfe", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(extractQuote(c.text), c.quote) << c.text;
}

TEST(ExtractEvidence, PrefersTheLabelledLine) {
  // Labelled evidence ends at the line break or where the quote label begins, and may start on a
  // later line. Without a label, the phrase with the x/y count is taken up to the 。. Bold marks
  // are removed in both cases.
  struct Case {
    std::string text;
    std::string evidence;
  } cases[] = {
      {"证据：出现在 6/10 条、约 400 条 当地原话：`x`", "出现在 6/10 条、约 400 条"},
      {"标题\n证据: **8/10** 条视频\n下一行", "8/10 条视频"},
      {"证据：\n\n  下一行才是", "下一行才是"},
      {"拍运费。出现在 3 / 10 条，约 50 条评论。后面", "出现在 3 / 10 条，约 50 条评论"},
      {"出现在 **3/10** 条", "出现在 3/10 条"},
      {"没有证据", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(extractEvidence(c.text), c.evidence) << c.text;
}

// Inputs on which a backtracking matcher would rescan the same long line once
// per candidate, or outgrow its backtracking stack; each must still give the
// right result.
TEST(BriefTextReaders, HandleLongAdversarialText) {
  // A million characters with no break inside: the quote and the evidence must come back whole,
  // not shortened.
  const std::string longRun(1000000, 'x');
  EXPECT_EQ(extractQuote("`" + longRun + "`"), longRun);
  EXPECT_EQ(extractEvidence("出现在 1/2 条" + longRun), "出现在 1/2 条" + longRun);

  std::string saidRun;
  // 20000 marks stand on one line and a carriage return rules out each of them, so the answer is
  // the mark after it.
  for (int i = 0; i < 20000; ++i) saidRun += "原话：";
  EXPECT_EQ(extractQuote(saidRun + "x\r原话：done"), "done");
  // White space after the colon may cross the carriage return.
  EXPECT_EQ(extractQuote(saidRun + "\r原话：done"), "原话：done");

  // The long run of blank lines lies between ignored text and the first number, and must not hide
  // that number.
  const auto angles = parseAngleText("a" + std::string(200000, '\n') + "1. x");
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_EQ(angles[0].title, "x");

  // White space inside a theme shrinks to one space, giving "a b"; in the next case, spaces before
  // the bold mark vanish altogether.
  const auto folded = parseObstacleText("a" + std::string(200000, ' ') + "b：出现在 1/2 条", 10);
  ASSERT_EQ(folded.size(), 1u);
  EXPECT_EQ(folded[0].theme, "a b");
  const auto spaced = parseObstacleText("运费" + std::string(200000, ' ') + "**：出现在 1/2 条", 10);
  ASSERT_EQ(spaced.size(), 1u);
  EXPECT_EQ(spaced[0].theme, "运费");

  // A label with nothing but line breaks after it yields no evidence.
  EXPECT_EQ(extractEvidence("证据：" + std::string(200000, '\n')), "");
}
