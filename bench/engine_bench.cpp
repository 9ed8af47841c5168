// CPU cost of the engine on demo data, and of the report model on a large
// synthetic session. Run through `make bench`; figures go in bench/README.md.
#include <benchmark/benchmark.h>

#include "brains/demo_brain.h"
#include "report/compare_model.h"
#include "report/report_model.h"
#include "research/quote_check.h"
#include "research/run.h"
#include "sources/mock_source.h"

using namespace zindra;

static void BM_DemoRunWithoutLatency(benchmark::State& state) {
  for (auto _ : state) {
    DemoBrain brain;
    MockVideoSource source(0);
    ResearchSession session = runResearch(ResearchOptions{
        .country = Country::MY, .keyword = "空气炸锅", .source = source, .brain = brain});
    benchmark::DoNotOptimize(session);
  }
}
BENCHMARK(BM_DemoRunWithoutLatency)->Unit(benchmark::kMillisecond);

namespace {

ResearchSession syntheticSession(int videoCount, int commentsPerVideo) {
  ResearchSession session;
  session.id = "research_bench";
  session.country = "MY";
  session.keyword = "空气炸锅";
  session.dataMode = "live";
  session.sourceId = "custom";
  const char* languages[] = {"zh", "en", "ms", "mixed"};
  const char* themes[] = {"东马运费", "Shopee 比价", "真假", "现货", "电压插头", "尺码", "货到付款", "安装"};
  for (int v = 0; v < videoCount; ++v) {
    VideoRecord video;
    video.id = "v" + std::to_string(v);
    video.title = v % 7 == 0 ? "" : "Ready stock KL 第 " + std::to_string(v) + " 条";
    video.caption = "Ready stock Kuala Lumpur, postage to Sabah/Sarawak explained. 电压 240V.";
    video.author = "author" + std::to_string(v);
    video.playCount = 20000 + (v * 7919) % 900000;
    video.likeCount = 300 + (v * 104729) % 40000;
    video.commentCount = 100 + v * 3;
    session.videos.push_back(video);
    std::vector<CommentRecord> comments;
    comments.reserve(commentsPerVideo);
    for (int c = 0; c < commentsPerVideo; ++c) {
      comments.push_back(CommentRecord{.id = video.id + "_c" + std::to_string(c),
                                       .videoId = video.id,
                                       .text = "Postage to Sabah berapa? 东马运费会不会很贵",
                                       .likeCount = static_cast<double>(500 - c % 500)});
    }
    session.commentsByVideo.emplace_back(video.id, std::move(comments));
    CommentDigest digest;
    digest.videoId = video.id;
    digest.captionLanguage = languages[v % 4];
    digest.hook = video.title;
    for (int t = 0; t < 5; ++t) {
      digest.commentThemes.push_back(CommentTheme{.theme = themes[(v + t) % 8], .count = 8, .quote = "Shopee cheaper sia"});
    }
    session.digests.push_back(digest);
  }
  // A brief with only the Markdown texts, so the model parses them back.
  session.brief.whyHit = "1. 标题直接打现货和运费，开场就给答案\n2. 口播英巫华混用，照顾三种观众\n3. 评论围着运费和比价转，互动很高";
  session.brief.commentCross =
      "- **东马运费**：出现在 8/10 条、覆盖约 120 条评论。原话：`Postage to Sabah berapa?`\n"
      "- **Shopee 比价**：出现在 6/10 条、覆盖约 64 条评论。原话：`Shopee cheaper sia`";
  session.brief.angles = "**1 | 拍东马运费透明表**\n开场报运费。\n证据：出现在 8/10 条\n当地原话：`Postage to Sabah berapa?`";
  session.brief.heat = "只是本次搜到的样本，不是全网榜单。";
  session.brief.hasStructuredMembers = false;
  return session;
}

}  // namespace

static void BM_ReportModelLargeSession(benchmark::State& state) {
  ResearchSession session = syntheticSession(200, 500);
  for (auto _ : state) {
    ReportModel model = buildReportModel(session);
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_ReportModelLargeSession)->Unit(benchmark::kMillisecond);

// Every stored comment is brought to its comparable form once per quote
// check, so a report on 100 000 comments pays this 100 000 times. Texts as
// sellers' commenters write them: plain ASCII, Chinese, Malay with emoji,
// runs of white space and line ends, and one decomposed accent (not NFC).
static void BM_ComparableText(benchmark::State& state) {
  const std::vector<std::string> texts = {
      "Postage to Sabah berapa? Nak order 2 unit",
      "东马运费会不会很贵，有没有现货？",
      "Shopee  cheaper\n\nsia 😂😂",
      "Ready stock ke? 👍\U0001F3FD boleh COD Kuching?",
      "这个电压是 240V 吗  插头是英规的吧\t谢谢",
      "Satu keluarga pakai 👨\u200d👩\u200d👧 best gila, beli kat live semalam",
      "Cafe\u0301 punya air fryer lagi murah",
      "  ori ke ni? \u3000正品吗 ",
  };
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(comparableText(texts[i++ % texts.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComparableText);

// Two stored runs of 200 videos × 500 comments side by side: the later one
// in the other market, with half its videos shared, every play count moved
// and one obstacle reworded, so pairs, one-sided themes and shared videos all
// occur. Recorded runs carry the check of their brief's quotes, which the
// comparison takes; `checked` false times sessions from before it was kept,
// whose obstacle quotes are looked up in every comment.
std::pair<ResearchSession, ResearchSession> comparedSessions(bool checked) {
  std::pair<ResearchSession, ResearchSession> runs{syntheticSession(200, 500), syntheticSession(200, 500)};
  auto& [a, b] = runs;
  b.id = "research_bench_b";
  b.country = "SG";
  for (std::size_t v = 0; v < b.videos.size(); v += 2) b.videos[v].id += "_sg";
  for (VideoRecord& video : b.videos) video.playCount = video.playCount * 1.3 + 1000;
  a.brief.obstacles = {ObstacleItem{"东马运费", 8, 10, 120, "Postage to Sabah berapa?"},
                       ObstacleItem{"Shopee 比价", 6, 10, 64, "Shopee cheaper sia"}};
  b.brief.obstacles = {ObstacleItem{"东马运费", 5, 10, 90, "Postage to Sabah berapa?"},
                       ObstacleItem{"正品保证", 4, 10, 30, "Ori ke ni?"}};
  for (ResearchSession* session : {&a, &b}) {
    session->brief.hasStructuredMembers = true;
    if (checked) session->quoteCheck = checkBriefQuotes(*session);
  }
  return runs;
}

static void BM_CompareRunsLargeSessions(benchmark::State& state) {
  const auto [a, b] = comparedSessions(state.range(0) == 1);
  for (auto _ : state) {
    ComparisonModel model = compareRuns(RunToCompare{a, 1796810400000}, RunToCompare{b, 1797415200000});
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_CompareRunsLargeSessions)->Arg(1)->Arg(0)->ArgName("checked")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
