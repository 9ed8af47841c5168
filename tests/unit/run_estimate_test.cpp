// Every finished run lies within the estimate made before it, and within the
// one narrowed once its search has found its videos: runs on the demo data
// in both markets, a live run that finds few videos, and one whose videos
// page to the 40-page cap.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brains/demo_brain.h"
#include "research/run.h"
#include "research/run_cost.h"
#include "research/word_pack.h"
#include "sources/mock_source.h"
#include "research_fakes.h"

using namespace zindra;
using namespace zindra::testing;

namespace {

struct EstimatedRun {
  std::string name;
  Country country = Country::MY;
  std::optional<WordPack> pack;  // absent: the brain expands the keyword
  std::function<std::unique_ptr<VideoSource>()> source;
  std::function<std::unique_ptr<Brain>()> brain;
};

WordPack demoPack(Country country) {
  DemoBrain brain;
  return expandWordPack("空气炸锅", country, brain, nullptr);
}

std::unique_ptr<VideoSource> demoSource() { return std::make_unique<MockVideoSource>(0); }
std::unique_ptr<Brain> demoBrain() { return std::make_unique<DemoBrain>(); }
std::unique_ptr<Brain> fakeBrain() { return std::make_unique<FakeBrain>(); }

// Three videos in all, one of them without comments; the Malay term's first
// search fails, so it is dropped after that one call.
std::unique_ptr<VideoSource> fewVideos() {
  auto source = std::make_unique<FakeSource>("tikhub");
  source->results[{"空气炸锅", 30}] = {video("v1", 9000), video("v2", 8000)};
  source->results[{"air fryer", 7}] = {video("v3", 7000)};
  source->comments["v1"] = manyComments("v1", 5);
  source->comments["v2"] = manyComments("v2", 40);
  source->beforeSearch = [](const SearchCall& call, int) {
    if (call.keyword == "penggoreng udara") throw ZindraError("mcp_call", "搜索出错");
  };
  return source;
}

// Every page brings one new comment and says there are more, so each video
// pages to the cap.
std::unique_ptr<VideoSource> fortyPageVideos() {
  auto source = std::make_unique<FakeSource>("tikhub");
  source->results[{"空气炸锅", 30}] = {video("v1", 9000), video("v2", 8000)};
  source->pageScript = [](const std::string& videoId, const Cursor&, int index) {
    CommentPage page;
    CommentRecord item = comment(videoId + "-" + std::to_string(index));
    item.videoId = videoId;
    page.items = {item};
    page.cursor = static_cast<double>(index + 1);
    page.hasMore = true;
    return page;
  };
  return source;
}

// Low and high ends of one kind of call, and the calls made.
void expectWithin(const std::string& what, int low, int high, int made) {
  EXPECT_LE(low, made) << what;
  EXPECT_GE(high, made) << what;
}

void expectRunWithin(const std::string& what, const RunEstimate& estimate, const RunCost& cost) {
  expectWithin(what + ": model calls", estimate.modelCallsLow, estimate.modelCallsHigh, cost.modelCalls);
  expectWithin(what + ": searches", estimate.searchCallsLow, estimate.searchCallsHigh, cost.searchCalls);
  expectWithin(what + ": comment pages", estimate.commentPageCallsLow, estimate.commentPageCallsHigh,
               cost.commentPageCalls);
}

}  // namespace

TEST(RunEstimate, EveryFinishedRunLiesWithinItsEstimates) {
  const WordPack live = pack("MY", {term("空气炸锅", "zh"), term("air fryer", "en"), term("penggoreng udara", "ms")});
  const std::vector<EstimatedRun> runs = {
      {"demo MY", Country::MY, demoPack(Country::MY), demoSource, demoBrain},
      {"demo SG", Country::SG, demoPack(Country::SG), demoSource, demoBrain},
      {"demo MY, expanded by the brain", Country::MY, std::nullopt, demoSource, demoBrain},
      {"live, few videos", Country::MY, live, fewVideos, fakeBrain},
      {"live, 40-page videos", Country::MY, live, fortyPageVideos, fakeBrain},
  };
  for (const EstimatedRun& run : runs) {
    auto source = run.source();
    auto brain = run.brain();
    std::optional<RunEstimate> narrowed;
    int found = -1;
    ResearchSession session = runResearch({.country = run.country,
                                           .keyword = "空气炸锅",
                                           .wordPack = run.pack,
                                           .source = *source,
                                           .brain = *brain,
                                           .onEstimate =
                                               [&](const RunEstimate& estimate, int videos) {
                                                 narrowed = estimate;
                                                 found = videos;
                                               }});
    ASSERT_TRUE(session.runCost) << run.name;
    const RunCost cost = *session.runCost;
    ASSERT_TRUE(cost.estimate) << run.name;
    expectRunWithin(run.name + ", before the run", *cost.estimate, cost);
    ASSERT_TRUE(narrowed) << run.name;
    EXPECT_EQ(found, static_cast<int>(session.videos.size())) << run.name;
    expectRunWithin(run.name + ", after the search", *narrowed, cost);
    // Narrowed means inside the first estimate, never beside it.
    EXPECT_GE(narrowed->commentPageCallsLow, cost.estimate->commentPageCallsLow) << run.name;
    EXPECT_LE(narrowed->commentPageCallsHigh, cost.estimate->commentPageCallsHigh) << run.name;
    EXPECT_LE(narrowed->modelCallsHigh, cost.estimate->modelCallsHigh) << run.name;
  }
}

TEST(RunEstimate, TheRunsOfTheTableReachTheEndsTheyAreMeantToShow) {
  // The few-video run comes close to the low end: three videos, a page or
  // two each (its Malay term fails in both windows, which are asked
  // together); the 40-page run reaches the high end of its pages.
  const WordPack live = pack("MY", {term("空气炸锅", "zh"), term("air fryer", "en"), term("penggoreng udara", "ms")});
  struct Case {
    std::string name;
    std::function<std::unique_ptr<VideoSource>()> source;
    int searches;
    int pages;
  };
  for (const Case& c : std::vector<Case>{{"few videos", fewVideos, 6, 4}, {"40-page videos", fortyPageVideos, 6, 80}}) {
    auto source = c.source();
    FakeBrain brain;
    std::optional<RunEstimate> narrowed;
    ResearchSession session = runResearch({.country = Country::MY,
                                           .keyword = "空气炸锅",
                                           .wordPack = live,
                                           .source = *source,
                                           .brain = brain,
                                           .onEstimate = [&](const RunEstimate& estimate, int) { narrowed = estimate; }});
    const RunCost cost = *session.runCost;
    EXPECT_EQ(cost.searchCalls, c.searches) << c.name;
    EXPECT_EQ(cost.estimate->searchCallsLow, 5) << c.name;
    EXPECT_EQ(cost.commentPageCalls, c.pages) << c.name;
    ASSERT_TRUE(narrowed) << c.name;
    EXPECT_EQ(narrowed->searchCallsLow, c.searches) << c.name;
    if (c.pages == 80) {
      EXPECT_EQ(narrowed->commentPageCallsHigh, 80) << c.name;
    }
  }
}
