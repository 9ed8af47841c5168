#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "brains/demo_brain.h"
#include "core/json.h"
#include "report/compare_changes.h"
#include "report/compare_model.h"
#include "report/theme_pairing.h"
#include "research_fakes.h"
#include "support/temp_home.h"

using namespace zindra;

namespace {

// 2026-12-09 and 2026-12-16, 10:00 UTC.
constexpr double dec9 = 1796810400000;
constexpr double dec16 = 1797415200000;

// Dates are written in local time; the tests read them in UTC.
class UtcClock {
 public:
  UtcClock() { tzset(); }
  ~UtcClock() { tzset(); }

 private:
  zindra::testing::ScopedEnv tz_{"TZ", "UTC"};
};

struct RunFixture {
  std::string keyword = "空气炸锅";
  std::string country = "MY";
  std::string dataMode = "live";
  double savedAt = dec9;
  bool incomplete = false;
  std::vector<VideoRecord> videos = {};
  std::vector<ObstacleItem> obstacles = {};
};

VideoRecord video(const std::string& id, double plays, double likes) {
  VideoRecord v;
  v.id = id;
  v.title = "title " + id;
  v.playCount = plays;
  v.likeCount = likes;
  return v;
}

ObstacleItem obstacle(const std::string& theme, double hits, double total, const std::string& quote = "") {
  return ObstacleItem{theme, hits, total, 0, quote, "buy", Json::object()};
}

ResearchSession sessionOf(const RunFixture& run, const std::string& id) {
  ResearchSession s;
  s.id = id;
  s.keyword = run.keyword;
  s.country = run.country;
  s.dataMode = run.dataMode;
  s.sourceId = run.dataMode == "demo" ? "mock" : "tikhub";
  s.videos = run.videos;
  // A figure the model writes is drawn only as far as the sample holds it, so
  // the sample holds as many videos as the obstacles name (silent ones, in no
  // other run).
  double named = 0;
  for (const ObstacleItem& item : run.obstacles) named = std::max(named, item.videoTotal);
  while (static_cast<double>(s.videos.size()) < named) {
    s.videos.push_back(video(id + "-silent-" + std::to_string(s.videos.size()), 0, 0));
  }
  s.brief.incomplete = run.incomplete;
  if (run.incomplete) s.brief.gaps = {"评论只拉到 3/10 条"};
  s.brief.obstacles = run.obstacles;
  s.brief.verdict = "先拍运费";
  return s;
}

ComparisonModel compare(const RunFixture& a, const RunFixture& b) {
  const ResearchSession left = sessionOf(a, "research_a");
  const ResearchSession right = sessionOf(b, "research_b");
  return compareRuns(RunToCompare{left, a.savedAt}, RunToCompare{right, b.savedAt});
}

using Row = std::tuple<std::string, std::string, std::string>;  // theme, pairedBy, words

std::vector<Row> rowsOf(const ComparisonModel& model) {
  std::vector<Row> rows;
  for (const ThemePair& pair : model.obstacles) rows.emplace_back(pair.theme, pair.pairedBy, pair.words);
  return rows;
}

std::vector<std::pair<std::string, std::string>> sharedOf(const ComparisonModel& model) {
  std::vector<std::pair<std::string, std::string>> shared;
  for (const SharedVideo& v : model.sharedVideos) shared.emplace_back(v.id, v.plays.words);
  return shared;
}

const std::vector<VideoRecord> weekOneVideos = {video("v1", 100000, 4000), video("v2", 50000, 1000)};
const std::vector<VideoRecord> weekTwoVideos = {video("v1", 138000, 6000), video("v3", 30000, 600)};

struct CompareCase {
  const char* name;
  RunFixture a;
  RunFixture b;
  std::string kind;
  std::string title;
  bool comparable;
  std::vector<std::string> notes;
  std::vector<Row> rows;
  std::vector<std::pair<std::string, std::string>> shared;
};

std::vector<CompareCase> compareCases() {
  return {
      {"the same word a week apart: a theme grows, one disappears, one appears",
       {.savedAt = dec9, .videos = weekOneVideos, .obstacles = {obstacle("东马运费", 3, 10), obstacle("尺码", 2, 10)}},
       {.savedAt = dec16,
        .videos = weekTwoVideos,
        .obstacles = {obstacle("东马运费", 6, 10), obstacle("Shopee 比价", 4, 10)}},
       "time",
       "空气炸锅 · 马来西亚：12/9 对比 12/16",
       true,
       {},
       {{"东马运费", "same", "多了 100%"}, {"尺码", "onlyA", "只在 12/9"}, {"Shopee 比价", "onlyB", "只在 12/16"}},
       {{"v1", "多了 38%"}}},
      {"Malaysia beside Singapore: themes paired across case and white space",
       {.videos = {video("my1", 1000, 10)}, .obstacles = {obstacle("Shopee 比价", 4, 10), obstacle("真假", 2, 10)}},
       {.country = "SG", .videos = {video("sg1", 1000, 10)}, .obstacles = {obstacle("shopee\u3000 比价 ", 2, 8)}},
       "market",
       "空气炸锅：马来西亚 对比 新加坡",
       true,
       {},
       {{"Shopee 比价", "same", "少了 38%"}, {"真假", "onlyA", "只在 马来西亚"}},
       {}},
      {"a demo run beside a live one is not comparable in substance",
       {.dataMode = "demo", .savedAt = dec9, .obstacles = {obstacle("尺码", 1, 10)}},
       {.savedAt = dec16, .obstacles = {obstacle("尺码", 1, 10)}},
       "time",
       "空气炸锅 · 马来西亚：12/9 对比 12/16",
       false,
       {"12/9 是演示数据，12/16 是真数据：两边只能对照样子，数字和原话不能当实质对比。"},
       {{"尺码", "same", "持平"}},
       {}},
      {"an incomplete run is marked, and so is what it lacks",
       {.savedAt = dec9, .videos = weekOneVideos, .obstacles = {obstacle("尺码", 2, 10)}},
       {.savedAt = dec16, .incomplete = true, .videos = {}, .obstacles = {}},
       "time",
       "空气炸锅 · 马来西亚：12/9 对比 12/16",
       true,
       {"12/16 那场不完整：它少了的，不一定是真的少。"},
       {{"尺码", "onlyA", "只在 12/9"}},
       {}},
      {"no shared theme: every theme stands on its own side",
       {.keyword = "风扇", .savedAt = dec9, .obstacles = {obstacle("尺码", 2, 10)}},
       {.keyword = "防晒霜", .country = "SG", .savedAt = dec9, .obstacles = {obstacle("电压插头", 3, 10)}},
       "other",
       "风扇 · 马来西亚 对比 防晒霜 · 新加坡",
       true,
       {},
       {{"尺码", "onlyA", "只在 风扇 · 马来西亚"}, {"电压插头", "onlyB", "只在 防晒霜 · 新加坡"}},
       {}},
      {"no shared video, two runs on one day told apart by the time",
       {.savedAt = dec9, .videos = {video("v1", 10, 1)}},
       {.savedAt = dec9 + 3 * 3600 * 1000, .videos = {video("v2", 10, 1)}},
       "time",
       "空气炸锅 · 马来西亚：12/9 10:00 对比 12/9 13:00",
       true,
       {},
       {},
       {}},
  };
}

}  // namespace

TEST(CompareRuns, PairsThemesAndMarksWhatCannotBeCompared) {
  UtcClock utc;
  for (const CompareCase& c : compareCases()) {
    SCOPED_TRACE(c.name);
    const ComparisonModel model = compare(c.a, c.b);
    EXPECT_EQ(model.kind, c.kind);
    EXPECT_EQ(model.title, c.title);
    EXPECT_EQ(model.comparable, c.comparable);
    EXPECT_EQ(model.notes, c.notes);
    EXPECT_EQ(rowsOf(model), c.rows);
    EXPECT_EQ(sharedOf(model), c.shared);
    EXPECT_EQ(model.a.id, "research_a");
    EXPECT_EQ(model.b.id, "research_b");
    const bool offered = model.pairing.unpairedA > 0 && model.pairing.unpairedB > 0;
    EXPECT_EQ(themePairingOffered(model), offered);
  }
}

TEST(CompareRuns, FiguresMoveFromAToBInFiguresAndWords) {
  UtcClock utc;
  const ComparisonModel model = compare({.savedAt = dec9, .videos = weekOneVideos}, {.savedAt = dec16, .videos = weekTwoVideos});
  std::vector<std::tuple<std::string, std::string, std::string, std::string, std::string>> figures;
  for (const FigureChange& f : model.figures) figures.emplace_back(f.label, f.aText, f.bText, f.changeText, f.words);
  using F = decltype(figures)::value_type;
  EXPECT_EQ(figures, (std::vector<F>{
                         {"播放", "15万", "16.8万", "+1.8万", "多了 12%"},
                         {"点赞", "5000", "6600", "+1600", "多了 32%"},
                         {"视频评", "0", "0", "0", "持平"},
                         {"已拉评论", "0", "0", "0", "持平"},
                         {"赞播比", "3.3%", "3.9%", "+0.6 个百分点", "高了 0.6 个百分点"},
                     }));
  EXPECT_EQ(model.a.videoCount, 2);
  EXPECT_EQ(model.a.dateText, "12/9 10:00");
}

TEST(CompareChanges, WordTheChangeAgainstTheFirstRun) {
  struct Case {
    double a;
    double b;
    std::string changeText;
    std::optional<double> percent;
    std::string direction;
    std::string words;
  };
  const std::vector<Case> counts = {
      {100000, 138000, "+3.8万", 38, "up", "多了 38%"},
      {1000, 0, "-1000", -100, "down", "少了 100%"},
      {0, 500, "+500", std::nullopt, "up", "从 0 到 500"},
      {500, 500, "0", 0, "same", "持平"},
      {1000, 1004, "+4", 0, "same", "基本持平"},
      {8, 3, "-5", -63, "down", "少了 63%"},  // -62.5 rounds away from zero
  };
  for (const Case& c : counts) {
    SCOPED_TRACE(std::to_string(c.a) + " -> " + std::to_string(c.b));
    const FigureChange f = countChange("plays", "播放", c.a, c.b);
    EXPECT_EQ(f.changeText, c.changeText);
    EXPECT_EQ(f.percent, c.percent);
    EXPECT_EQ(f.direction, c.direction);
    EXPECT_EQ(f.words, c.words);
  }
  const std::vector<Case> rates = {
      {0.05, 0.044, "-0.6 个百分点", -12, "down", "低了 0.6 个百分点"},
      {0, 0.05, "+5 个百分点", std::nullopt, "up", "高了 5 个百分点"},
      {0.05, 0.0502, "约 0 个百分点", 0, "same", "基本持平"},
      {0.05, 0.05, "0", 0, "same", "持平"},
  };
  for (const Case& c : rates) {
    SCOPED_TRACE(std::to_string(c.a) + " -> " + std::to_string(c.b));
    const FigureChange f = rateChange("likeRate", "赞播比", c.a, c.b);
    EXPECT_EQ(f.changeText, c.changeText);
    EXPECT_EQ(f.percent, c.percent);
    EXPECT_EQ(f.direction, c.direction);
    EXPECT_EQ(f.words, c.words);
  }
}

// Each side's spread is over its own sample and each quote is looked up in
// its own run's comments: the same words can be a commenter's on one side
// and the model's on the other.
TEST(CompareRuns, EachSideIsMeasuredAndCheckedAgainstItsOwnRun) {
  UtcClock utc;
  ResearchSession a = sessionOf({.videos = {video("v1", 10, 1)}, .obstacles = {obstacle("东马运费", 6, 10, "Postage to Sabah berapa?")}},
                                "research_a");
  a.commentsByVideo = {{"v1", {CommentRecord{"c1", "v1", "Postage  to Sabah berapa? 😭", 3, false, false, Json::object()}}}};
  ResearchSession b = sessionOf({.country = "SG", .obstacles = {obstacle("东马运费", 12, 8, "Postage to Sabah berapa?")}},
                                "research_b");
  const ComparisonModel model = compareRuns(RunToCompare{a, dec9}, RunToCompare{b, dec9});
  ASSERT_EQ(model.obstacles.size(), 1u);
  const ThemePair& pair = model.obstacles[0];
  EXPECT_TRUE(pair.a->quoteFound);
  EXPECT_FALSE(pair.b->quoteFound);
  EXPECT_EQ(pair.a->spreadText, "6/10 条");
  EXPECT_EQ(pair.a->barPercent, 60);
  // A source that claims 12 of 8 fills its own bar, not more.
  EXPECT_EQ(pair.b->share, 1);
  EXPECT_EQ(pair.b->barPercent, 100);
  EXPECT_EQ(pair.words, "多了 67%");
}

// A finished run stored the check of its quotes; the comparison takes it
// rather than reading every comment again, but never takes "found" on trust.
TEST(CompareRuns, TakesTheRunsStoredQuoteCheckAndConfirmsWhatItFound) {
  UtcClock utc;
  const std::string quote = "Postage to Sabah berapa?";
  struct Case {
    const char* name;
    std::optional<Json> stored;
    std::string commentText;
    bool found;
  } cases[] = {
      {"no stored check: looked up", std::nullopt, "Postage to Sabah berapa? 😭", true},
      {"no stored check, no such comment", std::nullopt, "Harga?", false},
      {"stored as found in the comment it names", Json{{"where", "obstacles/0"}, {"text", quote}, {"found", true}, {"videoId", "v1"}, {"commentId", "c1"}},
       "Postage to Sabah berapa? 😭", true},
      {"stored as found in a comment that does not hold it", Json{{"where", "obstacles/0"}, {"text", quote}, {"found", true}, {"videoId", "v1"}, {"commentId", "c1"}},
       "Harga?", false},
      {"stored as found in a comment that is not there: looked up", Json{{"where", "obstacles/0"}, {"text", quote}, {"found", true}, {"videoId", "v9"}, {"commentId", "c9"}},
       "Postage to Sabah berapa?", true},
      {"stored as not found: not looked for again", Json{{"where", "obstacles/0"}, {"text", quote}, {"found", false}},
       "Postage to Sabah berapa?", false},
      {"stored for other words: looked up", Json{{"where", "obstacles/0"}, {"text", "Postage?"}, {"found", false}},
       "Postage to Sabah berapa?", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResearchSession a = sessionOf({.obstacles = {obstacle("东马运费", 6, 10, quote)}}, "research_a");
    a.commentsByVideo = {{"v1", {CommentRecord{"c1", "v1", c.commentText, 3, false, false, Json::object()}}}};
    if (c.stored) a.quoteCheck = quoteCheckFromJson(Json{{"quotes", Json::array({*c.stored})}});
    const ResearchSession b = sessionOf({.country = "SG"}, "research_b");
    const ComparisonModel model = compareRuns(RunToCompare{a, dec9}, RunToCompare{b, dec9});
    ASSERT_EQ(model.obstacles.size(), 1u);
    EXPECT_EQ(model.obstacles[0].a->quoteFound, c.found);
  }
}

TEST(CompareRuns, NormalisedThemesAreOneThemeAndARepeatCountsOnce) {
  UtcClock utc;
  // "é" precomposed on one side, as e and a combining accent on the other.
  const ComparisonModel model =
      compare({.obstacles = {obstacle("Caf\u00e9 size", 2, 10), obstacle("CAFÉ  SIZE", 5, 10), obstacle("运费", 1, 10)}},
              {.country = "SG", .obstacles = {obstacle("cafe\u0301 size", 4, 10)}});
  EXPECT_EQ(rowsOf(model), (std::vector<Row>{{"Caf\u00e9 size", "same", "多了 100%"}, {"运费", "onlyA", "只在 马来西亚"}}));
  EXPECT_EQ(themeKey(" Shopee\t\u3000比价 "), "shopee 比价");
}

TEST(CompareRuns, LanguagesAreMixedFromBothSides) {
  UtcClock utc;
  ResearchSession a = sessionOf({}, "research_a");
  ResearchSession b = sessionOf({.country = "SG"}, "research_b");
  for (const char* language : {"ms", "ms", "zh"}) a.digests.emplace_back().captionLanguage = language;
  for (const char* language : {"en", "zh", "en", "en"}) b.digests.emplace_back().captionLanguage = language;
  const ComparisonModel model = compareRuns(RunToCompare{a, dec9}, RunToCompare{b, dec9});
  std::vector<std::tuple<std::string, double, double>> mix;
  for (const LanguageMix& row : model.languages) mix.emplace_back(row.label, row.a, row.b);
  using M = decltype(mix)::value_type;
  EXPECT_EQ(mix, (std::vector<M>{{"英语", 0, 3}, {"马来语", 2, 0}, {"华语", 1, 1}}));
  EXPECT_EQ(model.languageTotalA, 3);
  EXPECT_EQ(model.languageTotalB, 4);
}

TEST(ThemePairing, OneCallJoinsOnlyOneSidedThemesEachOnce) {
  UtcClock utc;
  ComparisonModel model = compare({.obstacles = {obstacle("东马运费", 3, 10), obstacle("尺码", 2, 10)}},
                                  {.country = "SG", .obstacles = {obstacle("运费太贵", 4, 10), obstacle("电压", 1, 10)}});
  zindra::testing::FakeBrain brain;
  brain.scripts["other"] = [](const zindra::testing::BrainCall&, int) {
    return R"(好的：{"pairs":[{"a":"东马运费","b":"运费太贵"},{"a":"尺码","b":"不存在"},{"a":"东马运费","b":"电压"},{"a":1,"b":"电压"}]})";
  };
  EXPECT_EQ(pairThemesWithBrain(model, brain, nullptr), 1);
  ASSERT_EQ(brain.calls.size(), 1u);
  EXPECT_EQ(brain.calls[0].system, themePairingPrompt);
  const Json asked = parseJson(brain.calls[0].user);
  EXPECT_EQ(asked["a"]["themes"], (Json{"东马运费", "尺码"}));
  EXPECT_EQ(asked["b"]["label"], "新加坡");
  EXPECT_EQ(rowsOf(model), (std::vector<Row>{{"东马运费", "model", "多了 33%"},
                                             {"尺码", "onlyA", "只在 马来西亚"},
                                             {"电压", "onlyB", "只在 新加坡"}}));
  EXPECT_EQ(model.obstacles[0].b->theme, "运费太贵");
  EXPECT_EQ(model.pairing.unpairedA, 1);
  EXPECT_EQ(model.pairing.unpairedB, 1);

  brain.scripts["other"] = [](const zindra::testing::BrainCall&, int) { return std::string("没有"); };
  EXPECT_THROW(pairThemesWithBrain(model, brain, nullptr), std::runtime_error);
}

TEST(ThemePairing, TheDemoBrainPairsThemesOfOneDemoTheme) {
  DemoBrain brain;
  const std::string answer = brain.complete(
      themePairingPrompt, R"({"a":{"label":"马来西亚","themes":["东马运费","尺码"]},"b":{"themes":["运费太贵","码数","Sabah postage"]}})",
      nullptr);
  EXPECT_EQ(parseJson(answer), parseJson(R"({"pairs":[{"a":"东马运费","b":"运费太贵"}]})"));
}

TEST(ThemePairing, TheEstimateIsOneCallPricedByTheBrain) {
  UtcClock utc;
  const ComparisonModel model = compare({.obstacles = {obstacle("尺码", 2, 10)}}, {.country = "SG", .obstacles = {obstacle("电压", 1, 10)}});
  const PairingEstimate demo = estimateThemePairing(model, "demo", std::nullopt);
  EXPECT_EQ(demo.costLowUsd, 0.0);
  EXPECT_LT(demo.tokensLow, demo.tokensHigh);
  const PairingEstimate priced = estimateThemePairing(model, "openrouter", TokenPrice{1e-6, 2e-6});
  ASSERT_TRUE(priced.costLowUsd && priced.costHighUsd);
  EXPECT_LT(*priced.costLowUsd, *priced.costHighUsd);
  EXPECT_FALSE(estimateThemePairing(model, "cli:claude", TokenPrice{1e-6, 2e-6}).costLowUsd);
  EXPECT_EQ(pairingEstimateSummary(demo).rfind("模型 1 次 · 约 ", 0), 0u);
  EXPECT_NE(pairingEstimateSummary(estimateThemePairing(model, "openrouter", std::nullopt)).find("价格未知"),
            std::string::npos);
}

TEST(ComparisonMarkdown, ReadsTheComparisonWithBothQuotesAndTheirChecks) {
  UtcClock utc;
  ResearchSession a = sessionOf({.savedAt = dec9,
                                 .videos = weekOneVideos,
                                 .obstacles = {obstacle("东马运费", 3, 10, "Postage to Sabah berapa?"), obstacle("尺码|码数", 2, 10)}},
                                "research_a");
  a.commentsByVideo = {{"v1", {CommentRecord{"c1", "v1", "Postage to Sabah berapa?", 3, false, false, Json::object()}}}};
  ResearchSession b = sessionOf({.savedAt = dec16, .videos = weekTwoVideos, .obstacles = {obstacle("东马运费", 6, 10, "运费`太`贵")}},
                                "research_b");
  b.brief.angleItems = {AngleItem{"拍运费表", "开场报价。", "", "", Json::object()}};
  const std::string markdown = comparisonMarkdown(compareRuns(RunToCompare{a, dec9}, RunToCompare{b, dec16}));
  for (const char* line : {
           "# Zindra 对比：空气炸锅 · 马来西亚：12/9 对比 12/16\n",
           "| | A：12/9 | B：12/16 |\n|---|---|---|\n| 关键词 | 空气炸锅 | 空气炸锅 |\n",
           "| 样本 | 10 条视频 · 已拉 1 条评论 | 10 条视频 · 已拉 0 条评论 |\n",
           "| 数据 | 真数据 | 真数据 |\n| 状态 | 完整 | 完整 |\n",
           "| 播放 | 15万 | 16.8万 | +1.8万 · 多了 12% |\n",
           "- **东马运费**：A 3/10 条 · B 6/10 条，多了 100%\n"
           "  - A 原话：`Postage to Sabah berapa?`（✓ 样本评论原话）\n"
           "  - B：运费`太`贵（样本评论里没找到这句原话）\n",
           "- **尺码\\|码数**：只在 12/9（2/10 条）\n",
           "| title v1 | 10万 | 13.8万 | +3.8万 · 多了 38% |\n",
           "### B：12/16\n\n先拍运费\n\n1. **拍运费表**：开场报价。\n",
       }) {
    EXPECT_NE(markdown.find(line), std::string::npos) << line << "\n---\n" << markdown;
  }
  EXPECT_EQ(markdown.find("口播"), std::string::npos) << "no language section without digests";
}
