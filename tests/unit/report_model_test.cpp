/*
 * Builds small research sessions in memory and checks what the report code makes of them. Little
 * factories supply the videos, digests, obstacles and angles, so a test spells out just the values
 * it depends on. Some tests run a whole session through buildReportModel and look at its
 * fallbacks, ranking and totals, and the last one also turns the model into JSON. Others call a
 * single step directly, such as the theme count or the efficiency callout, often with a table of
 * inputs and expected texts. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "report/report_model.h"

using namespace zindra;

namespace {

VideoRecord makeVideo(const std::string& id, double plays, double likes = 0) {
  VideoRecord v;
  v.id = id;
  v.title = "title " + id;
  v.playCount = plays;
  v.likeCount = likes;
  return v;
}

// The themes keep their default count and quote, so a test that depends on either sets it on the
// returned digest. The list is taken by value because its strings are moved into the digest.
CommentDigest digestWith(std::vector<std::string> themes, const std::string& language = "en") {
  CommentDigest d;
  d.captionLanguage = language;
  for (auto& theme : themes) {
    CommentTheme t;
    t.theme = std::move(theme);
    d.commentThemes.push_back(std::move(t));
  }
  return d;
}

// The arguments follow the member order of ObstacleItem, which the aggregate initialisation relies
// on. The kind "content" sends an item to the model's contentWants, while the default "buy" keeps
// it among the obstacles.
ObstacleItem obstacle(const std::string& theme, double hits, double total, double comments,
                      const std::string& quote = "", const std::string& kind = "buy") {
  return ObstacleItem{theme, hits, total, comments, quote, kind};
}

AngleItem angle(const std::string& title) {
  AngleItem a;
  a.title = title;
  return a;
}

ResearchSession sessionWithVideos(std::vector<VideoRecord> videos) {
  ResearchSession s;
  s.keyword = "风扇";
  s.country = "MY";
  s.dataMode = "live";
  s.videos = std::move(videos);
  return s;
}

std::vector<std::string> titlesOf(const std::vector<AngleItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.title);
  return out;
}

std::vector<std::string> themesOf(const std::vector<ObstacleItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.theme);
  return out;
}

}  // namespace

// Three sources are tried in turn, and a later one counts when those before it yield nothing. The
// same session is changed step by step, so each step has to disable the previous source first.
// Five angle items also show the cap: A to C are kept, D and E are dropped.
TEST(ReportModel, TakesAnglesFromItemsThenTextThenObstacles) {
  ResearchSession s = sessionWithVideos({});
  s.brief.angleItems = {angle("A"), angle("B"), angle("C"), angle("D"), angle("E")};
  EXPECT_EQ(titlesOf(buildReportModel(s).angles), (std::vector<std::string>{"A", "B", "C"}));

  s.brief.angleItems.clear();
  s.brief.angles = "**1 | 拍运费表**\n开场报价\n\n**2 | 拍开箱**\n";
  EXPECT_EQ(titlesOf(buildReportModel(s).angles), (std::vector<std::string>{"拍运费表", "拍开箱"}));

  // This sentence has no numbered heading like the two above, so no angle is read from it and the
  // obstacles take over.
  s.brief.angles = "证据不足，暂不给拍摄角度。";
  s.brief.obstacles = {obstacle("想看下一条安装", 5, 10, 9, "", "content"),
                       obstacle("东马运费", 6, 10, 400, "Postage to Sabah berapa?"), obstacle("Shopee 比价", 3, 10, 0)};
  const ReportModel model = buildReportModel(s);
  // The three obstacles give two angles, because the one of kind "content" moves to contentWants.
  // The evidence is put together from the numbers: 6 hits, 10 videos and 400 comments read as 6/10
  // and 400.
  ASSERT_EQ(model.angles.size(), 2u);
  EXPECT_EQ(model.angles[0].title, "拍东马运费");
  EXPECT_EQ(model.angles[0].doText, "开场正面回答「东马运费」。");
  EXPECT_EQ(model.angles[0].evidence, "出现在 6/10 条、约 400 条评论");
  EXPECT_EQ(model.angles[0].quote, "Postage to Sabah berapa?");
  EXPECT_EQ(model.angles[1].title, "拍 Shopee 比价");
  EXPECT_EQ(model.angles[1].evidence, "出现在 3/10 条、约 0 条评论");
  EXPECT_EQ(themesOf(model.contentWants), (std::vector<std::string>{"想看下一条安装"}));
  EXPECT_EQ(themesOf(model.obstacles), (std::vector<std::string>{"东马运费", "Shopee 比价"}));
}

TEST(ReportModel, FallsBackFromObstaclesToCommentCrossToDigestThemes) {
  ResearchSession s = sessionWithVideos({makeVideo("a", 1), makeVideo("b", 2), makeVideo("c", 3)});
  // The total in 2/0 is no use as a denominator, so the number of videos replaces it. These lines
  // carry no kind, so the second theme has to reach contentWants by its wording.
  s.brief.commentCross = "- **运费**：出现在 2/0 条、覆盖约 12 条评论。\n- **想看开箱**：出现在 1/3 条。";
  ReportModel model = buildReportModel(s);
  ASSERT_EQ(themesOf(model.obstacles), (std::vector<std::string>{"运费"}));
  EXPECT_EQ(model.obstacles[0].videoTotal, 3);  // the number of videos
  EXPECT_EQ(themesOf(model.contentWants), (std::vector<std::string>{"想看开箱"}));

  // With no bullet line to read, the themes are counted from the digests. 电压 stays although it
  // occurs once, since two themes are too few for the filter on recurring ones. The total is 3,
  // from the videos, not 2 from the digests.
  s.brief.commentCross = "评论还没交叉完。";
  s.digests = {digestWith({"尺码"}), digestWith({"尺码", "电压"})};
  model = buildReportModel(s);
  EXPECT_EQ(themesOf(model.obstacles), (std::vector<std::string>{"尺码", "电压"}));
  EXPECT_EQ(model.obstacles[0].videoTotal, 3);
}

TEST(AggregateThemes, KeepsRecurringThemesOnceThereAreMoreThanFour) {
  // Six different themes are in play, so those seen in a single digest are dropped. The third 东马运费
  // has spaces around it and still counts, which makes 3 hits. The total of 10 is the second
  // argument, not the number of digests.
  const std::vector<CommentDigest> many = {digestWith({"东马运费", "尺码"}), digestWith({"东马运费", "a"}),
                                           digestWith({" 东马运费 ", "b", "c"}), digestWith({"d"})};
  const auto kept = aggregateThemes(many, 10);
  ASSERT_EQ(themesOf(kept), (std::vector<std::string>{"东马运费"}));
  EXPECT_EQ(kept[0].videoHits, 3);
  EXPECT_EQ(kept[0].videoTotal, 10);
}

// Hits decide the order before comments do: 尺码 has 5 comments but one hit and comes last. Between
// the two themes with two hits, the higher comment count puts 电压 first.
TEST(AggregateThemes, CountsHitsPerVideoAndOrdersByHitsThenCount) {
  // 尺码 comes twice in this one video. Its counts add up to 1 + 4 = 5, its hits stay at 1, and its
  // quote comes from the second entry because the first has none. The blank fourth theme yields no
  // item.
  CommentDigest first = digestWith({"尺码", "想看开箱", "尺码", ""});
  first.commentThemes[0].count = 0;  // counts as one comment
  first.commentThemes[2].count = 4;
  first.commentThemes[2].quote = "size M ada?";
  CommentDigest second = digestWith({"电压", "想看开箱"});
  // These 7 comments and the 1 that the third digest adds by default make the expected 8.
  second.commentThemes[0].count = 7;
  second.commentThemes[1].quote = "unboxing pls";
  CommentDigest third = digestWith({"电压"});

  const auto items = aggregateThemes({first, second, third}, 3);
  ASSERT_EQ(themesOf(items), (std::vector<std::string>{"电压", "想看开箱", "尺码"}));
  EXPECT_EQ(items[0].videoHits, 2);
  EXPECT_EQ(items[0].commentCount, 8);
  EXPECT_EQ(items[1].videoHits, 2);
  EXPECT_EQ(items[1].quote, "unboxing pls");
  EXPECT_EQ(items[1].kind, "content");
  EXPECT_EQ(items[2].videoHits, 1);  // repeated within one video
  EXPECT_EQ(items[2].commentCount, 5);
  EXPECT_EQ(items[2].quote, "size M ada?");
  EXPECT_EQ(items[2].kind, "buy");
}

TEST(FallbackHeatHeadline, CountsBigVideosAndQuotesTheCaveat) {
  std::vector<VideoRecord> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(makeVideo("v" + std::to_string(i), i < 4 ? 150000 : 5000));
  // 100000 plays already make a big video and 99999 do not, so this list has two big ones out of
  // three.
  const std::vector<VideoRecord> two = {makeVideo("a", 100000), makeVideo("b", 300000), makeVideo("c", 99999)};
  const std::vector<VideoRecord> small = {makeVideo("a", 99999)};
  // The headline is a judgement from the play counts and, after a semicolon, a caveat found in the
  // heat text. A text without such a phrase, like 普通, adds nothing. The caveat stops at
  // punctuation and loses its bold marks. 不宜 with a full stop right behind it is passed over for
  // the next phrase, but one emoji after it is enough. At most 24 letters are kept after 不宜, so
  // the 30 in the last case are cut.
  struct Case {
    const std::vector<VideoRecord>* videos;
    std::string heat;
    std::string headline;
  } cases[] = {
      {&ten, "只是本次搜到的样本，不是全网榜单。", "样本里 4/10 条过 10 万播；不是全网榜单"},
      {&two, "", "样本里有爆量片，但别当全网榜"},
      {&small, "普通", "这批样本不算爆"},
      {nullptr, "这批偏**跨境盘**，不是全网", "这次没有样本；跨境盘"},
      {&small, "**不宜**直接当成爆款。后面", "这批样本不算爆；不宜直接当成爆款"},
      {&small, "不宜。不是全网", "这批样本不算爆；不是全网"},
      {&small, "不宜😀。", "这批样本不算爆；不宜😀"},
      {&small, "不宜" + std::string(30, 'x'), "这批样本不算爆；不宜" + std::string(24, 'x')},
  };
  const std::vector<VideoRecord> none;
  for (const auto& c : cases) {
    EXPECT_EQ(fallbackHeatHeadline(c.videos ? *c.videos : none, c.heat), c.headline) << c.heat;
  }
}

TEST(ReportModel, DerivesVerdictAndHeadlinesWhenTheBriefHasNone) {
  ResearchSession s = sessionWithVideos({makeVideo("a", 500)});
  s.brief.angleItems = {angle("A"), angle("B"), angle("C")};
  s.brief.whyHit = "- 开场三秒就报运费价格\n- 评论区都在问能不能COD";
  // The derived verdict joins the three angle titles and then appends the heat headline, so a
  // change to that headline's wording shows up in both.
  ReportModel model = buildReportModel(s);
  EXPECT_EQ(model.heatHeadline, "这批样本不算爆");
  EXPECT_EQ(model.verdict, "先拍这三条：A / B / C。这批样本不算爆");
  // The first point becomes the headline and is not repeated under it.
  EXPECT_EQ(model.whyHitHeadline, "开场三秒就报运费价格");
  EXPECT_EQ(model.whyHitPoints, (std::vector<std::string>{"评论区都在问能不能COD"}));

  // The brief's own texts win over derived ones but are still cleaned: bold and code marks go, and
  // the line break in heat becomes a space. Of the three points, the first repeats the headline
  // and the second is blank, so one is left.
  s.brief.verdict = "**拍运费**";
  s.brief.heatHeadline = "`头部`集中";
  s.brief.whyHitHeadline = "痛点开场";
  s.brief.whyHitPoints = {"痛点开场", " ", "**价格透明**"};
  s.brief.heat = "# 样本\n有限";
  model = buildReportModel(s);
  EXPECT_EQ(model.verdict, "拍运费");
  EXPECT_EQ(model.heatHeadline, "头部集中");
  EXPECT_EQ(model.heatNote, "样本 有限");
  EXPECT_EQ(model.whyHitPoints, (std::vector<std::string>{"价格透明"}));

  ResearchSession bare = sessionWithVideos({});
  std::string shortSentences;  // neither lines nor sentences long enough to be points
  for (int i = 0; i < 20; ++i) shortSentences += "一二三。";
  bare.brief.whyHit = shortSentences;
  model = buildReportModel(bare);
  EXPECT_TRUE(model.whyHitPoints.empty());
  // The headline falls back to the start of the text, cut by characters and not by bytes. Ten
  // sentences of four characters, 12 bytes each, plus two more characters make 42.
  EXPECT_EQ(model.whyHitHeadline, shortSentences.substr(0, 10 * 12) + "一二");
  EXPECT_EQ(model.verdict, "这次没有样本");
}

TEST(SplitWhyPoints, UsesLinesThenSentences) {
  // Bullets and numbering in several styles are stripped, as are bold marks. Very short lines are
  // dropped, and the fifth line of the fourth case shows the limit of four points. A single line
  // with several sentences is split at its full stops and exclamation marks instead.
  struct Case {
    std::string text;
    std::vector<std::string> points;
  } cases[] = {
      {"- 开场三秒就报运费价格\n\n• 评论区有人问东马运费\n* 短", {"开场三秒就报运费价格", "评论区有人问东马运费"}},
      {"1. **开场就报运费价格**\n2) 评论区都在问能不能COD\n3、第三条也足够长了吧",
       {"开场就报运费价格", "评论区都在问能不能COD", "第三条也足够长了吧"}},
      {"开场就报运费价格很直接。评论区都在问能不能货到付款！短句。", {"开场就报运费价格很直接", "评论区都在问能不能货到付款"}},
      {"第一条足够长的要点\n第二条足够长的要点\n第三条足够长的要点\n第四条足够长的要点\n第五条足够长的要点",
       {"第一条足够长的要点", "第二条足够长的要点", "第三条足够长的要点", "第四条足够长的要点"}},
      // No line fits, so the folded text is split into sentences, which have no upper limit.
      {"短\n" + std::string(81, 'x') + "\n也短", {"短 " + std::string(81, 'x') + " 也短"}},
      {"短\n也短", {}},
      {" \n ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitWhyPoints(c.text), c.points) << c.text;
}

TEST(AngleTitleFromTheme, AddsTheShootVerb) {
  // A space follows the verb when the theme starts with a Latin letter, but not before a digit. A
  // theme that already starts with 拍 does not get a second one, and a blank theme or the bare verb
  // becomes the general title.
  struct Case {
    const char* theme;
    const char* title;
  } cases[] = {{"东马运费", "拍东马运费"}, {"Shopee 比价", "拍 Shopee 比价"}, {"拍  ready stock", "拍 ready stock"},
               {"拍", "拍摄角度"},         {"  ", "拍摄角度"},               {"3 天到货", "拍3 天到货"}};
  for (const auto& c : cases) EXPECT_EQ(angleTitleFromTheme(c.theme), c.title) << c.theme;
}

TEST(EfficiencyCallout, NamesARateFarAboveTheMedian) {
  // The default of 50000 plays lies above the 30000 a candidate needs, so the rates alone decide
  // unless a test changes the plays.
  auto videosWithRates = [](std::vector<double> rates, double plays = 50000) {
    std::vector<ReportVideo> videos;
    for (std::size_t i = 0; i < rates.size(); ++i) {
      videos.push_back(ReportVideo{"v" + std::to_string(i), "t" + std::to_string(i), plays, 0, 0, rates[i]});
    }
    return videos;
  };
  // The median here is 0.031, and 0.06 is about 1.9 times that, which is enough. Below, 0.04 is
  // just 1.3 times its median of 0.03, and of two rates the higher one is itself the median.
  auto callout = efficiencyCallout(videosWithRates({0.02, 0.03, 0.031, 0.06}));
  ASSERT_TRUE(callout);
  EXPECT_EQ(callout->title, "t3");
  EXPECT_EQ(callout->likeRate, 0.06);
  EXPECT_EQ(callout->playCount, 50000);

  EXPECT_FALSE(efficiencyCallout(videosWithRates({0.02, 0.03, 0.04})));
  EXPECT_FALSE(efficiencyCallout(videosWithRates({0.02, 0.09})));
  // With an even count the median is the upper middle value (0.04, not 0.02).
  EXPECT_FALSE(efficiencyCallout(videosWithRates({0.01, 0.02, 0.04, 0.05})));

  // Below 30000 plays or without likes a video is no candidate; ties go to the more played.
  auto mixed = videosWithRates({0.01, 0.09, 0.01, 0.01, 0.09, 0.5, 0});
  // The rate of 0.5 would win, but this video is now one play short. Five candidates remain, with
  // a median of 0.01. t1 and t4 tie on both rate and plays, so the earlier one is named.
  mixed[5].playCount = 29999;
  callout = efficiencyCallout(mixed);
  ASSERT_TRUE(callout);
  EXPECT_EQ(callout->title, "t1");
}

TEST(FormatRate, WritesPercentages) {
  // Rates under 10% keep one decimal, and from 10% on they are whole numbers. 12.5 is rounded up
  // to 13, where printf's rounding to even would give 12. A tiny positive rate reads 0.0%, while
  // zero, negative and non-finite rates become a dash.
  struct Case {
    double rate;
    const char* text;
  } cases[] = {{0.044, "4.4%"}, {0.05, "5.0%"},  {0.1, "10%"},
               {0.125, "13%"},  {1.5, "150%"},   {0.0004, "0.0%"},
               {0, "—"},        {-0.2, "—"},     {std::numeric_limits<double>::quiet_NaN(), "—"},
               {INFINITY, "—"}};
  for (const auto& c : cases) EXPECT_EQ(formatRate(c.rate), c.text) << c.rate;
}

TEST(LanguageCounts, CountsDigestsMostFrequentFirst) {
  std::vector<CommentDigest> digests;
  // The digest with no language is counted as mixed, which lifts that entry to 2. Equal counts
  // keep the order of first appearance, so en precedes mixed and zh precedes th. A code without a
  // label of its own, here th, is shown as it is.
  for (const char* language : {"en", "zh", "en", "th", "", "mixed"}) digests.push_back(digestWith({}, language));
  const auto counts = languageCounts(digests);
  ASSERT_EQ(counts.size(), 4u);
  const std::pair<const char*, const char*> expected[] = {{"en", "英语"}, {"mixed", "英巫华混"}, {"zh", "华语"}, {"th", "th"}};
  const double expectedCounts[] = {2, 2, 1, 1};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(counts[i].key, expected[i].first);
    EXPECT_EQ(counts[i].label, expected[i].second);
    EXPECT_EQ(counts[i].count, expectedCounts[i]);
  }
}

TEST(ReportModel, RanksVideosAndSumsTheSample) {
  VideoRecord untitled = makeVideo("u", 10, 1);
  untitled.title = "";
  untitled.caption = std::string(30, 'c');
  VideoRecord bare = makeVideo("my7", 10);
  bare.title = "";
  // Plays decide the rank: "a" has the best like rate, 1/5, and is still third. A missing title is
  // replaced by the first 28 characters of the caption, or by the id if there is no caption
  // either. The video with 0 plays and 3 likes gets rate 0 instead of a division by zero.
  ResearchSession s = sessionWithVideos({makeVideo("a", 5, 1), untitled, bare, makeVideo("z", 0, 3)});
  s.dataMode.reset();  // an old session: demo when every id looks like a demo id
  s.commentsByVideo = {{"a", std::vector<CommentRecord>(3)}, {"u", std::vector<CommentRecord>(2)}};
  const ReportModel model = buildReportModel(s);
  ASSERT_EQ(model.videos.size(), 4u);
  EXPECT_EQ(model.videos[0].title, std::string(28, 'c'));
  EXPECT_EQ(model.videos[0].likeRate, 0.1);
  EXPECT_EQ(model.videos[1].title, "my7");
  EXPECT_EQ(model.videos[2].id, "a");
  EXPECT_EQ(model.videos[3].likeRate, 0);
  EXPECT_EQ(model.stats.plays, 25);
  EXPECT_EQ(model.stats.likes, 5);
  EXPECT_EQ(model.stats.commentsPulled, 5);
  EXPECT_EQ(model.stats.videoCount, 4);
  EXPECT_FALSE(model.demo);
  EXPECT_EQ(model.countryLabel, "马来西亚");
}

TEST(ReportModel, SerialisesMembersInOrderAndLeavesOutAMissingCallout) {
  ResearchSession s = sessionWithVideos({});
  s.dataMode = "demo";
  s.brief.angleItems = {AngleItem{"拍运费", "开场报价", "e", "q"}};
  Json j = toJson(buildReportModel(s));
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"keyword", "countryLabel", "incomplete", "gaps", "sortRule", "verdict",
                                            "heatHeadline", "heatNote", "stats", "whyHitHeadline", "whyHitPoints",
                                            "languages", "obstacles", "contentWants", "angles", "videos", "demo",
                                            "quoteCheck", "numberCheck", "messages"}));
  EXPECT_EQ(j["angles"][0]["do"], "开场报价");
  EXPECT_EQ(j["demo"], true);
  EXPECT_EQ(j["stats"].dump(), R"({"plays":0,"likes":0,"commentsListed":0,"commentsPulled":0,"videoCount":0})");

  // Divided by 100000 plays, these likes give the rates 0.02, 0.03, 0.031 and 0.06, the set that
  // yields a callout in the efficiency test. The new member goes in after videos and pushes demo
  // from index 16 to 17.
  for (double likes : {2000, 3000, 3100, 6000}) s.videos.push_back(makeVideo("v", 100000, likes));
  j = toJson(buildReportModel(s));
  ASSERT_TRUE(j.contains("efficiency"));
  EXPECT_EQ(j["efficiency"].dump(), R"({"title":"title v","likeRate":0.06,"playCount":100000})");
  keys.clear();
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_EQ(keys[16], "efficiency");
}
