// A run with several calls in flight gives the session one call after the
// other gives, whatever order the calls end in: a scripted source and brain
// answer each call after a delay drawn from a seed and the call itself, and
// the session is compared across limits and seeds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "brains/demo_brain.h"
#include "core/errors.h"
#include "research/run.h"
#include "research/sample.h"
#include "research_fakes.h"
#include "sources/mock_source.h"

namespace zindra {
namespace {

using namespace std::chrono_literals;
using testing::term;

// Calls in flight at once, and the most there ever were.
class InFlight {
 public:
  void enter() {
    const int now = ++count_;
    int seen = peak_.load();
    while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --count_; }
  int peak() const { return peak_.load(); }

 private:
  std::atomic<int> count_{0};
  std::atomic<int> peak_{0};
};

// A delay of 0 to 8 ms that depends on the seed and on what was asked, so
// that each seed sends the calls home in another order.
void shuffledDelay(unsigned seed, const std::string& call, Signal signal) {
  std::seed_seq mixed{seed, static_cast<unsigned>(std::hash<std::string>{}(call))};
  std::mt19937 draw(mixed);
  const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 8)(draw));
  if (signal && signal->waitFor(delay)) throw AbortError();
}

// Sixteen videos over two terms, some found by both; video i has i % 4 pages
// of comments (none for the multiples of 4), with repeats across pages and
// pinned and author-liked ones among them. A Malay term finds nothing.
class ShuffledSource : public VideoSource {
 public:
  ShuffledSource(unsigned seed, std::set<std::string> failingTerms) : seed_(seed), failingTerms_(std::move(failingTerms)) {}
  std::string id() const override { return "tikhub"; }

  std::vector<VideoRecord> searchVideos(const std::string& keyword, const std::string& region, int, int days,
                                        Signal signal) override {
    Call call(inFlight);
    shuffledDelay(seed_, keyword + "/" + std::to_string(days), signal);
    if (failingTerms_.count(keyword)) throw ZindraError("mcp_tool", "数据源工具 search 报错。");
    std::vector<VideoRecord> found;
    int first = keyword == "空气炸锅" ? 0 : keyword == "air fryer" ? 8 : 99;
    for (int i = first; i < first + 10 && i < 16; ++i) {
      // The 7-day window sees fewer plays, so a repeat wins in the 30-day one.
      VideoRecord v = testing::video("v" + std::to_string(i), (20 - i) * 1000.0 + (days == 30 ? 500 : 0), 100 + i,
                                     50 + i);
      v.matchedKeyword = keyword;
      v.title = v.title + " " + region;
      found.push_back(std::move(v));
    }
    return found;
  }

  CommentPage fetchCommentsPage(const std::string& videoId, const Cursor& cursor, int count, Signal signal) override {
    Call call(inFlight);
    const int offset = static_cast<int>(std::get<double>(cursor));
    shuffledDelay(seed_, videoId + "@" + std::to_string(offset), signal);
    const int index = std::stoi(videoId.substr(1));
    const int pages = index % 4;
    const std::vector<std::string>& texts = demoCommentTexts();
    CommentPage page;
    if (pages == 0) return page;
    for (int k = 0; k < count; ++k) {
      // Each page repeats the last comment of the one before.
      const int n = offset + k - (offset > 0 ? 1 : 0);
      CommentRecord c;
      c.id = videoId + "-c" + std::to_string(n);
      c.videoId = videoId;
      c.text = texts[(index * 7 + n) % texts.size()];
      c.likeCount = (n * 37 + index) % 50;
      c.isPinned = n == 5;
      c.authorLiked = n % 11 == 3;
      page.items.push_back(std::move(c));
    }
    page.hasMore = offset / count + 1 < pages;
    page.cursor = static_cast<double>(offset + count);
    return page;
  }

  InFlight inFlight;

 private:
  struct Call {
    explicit Call(InFlight& in) : in_(in) { in_.enter(); }
    ~Call() { in_.leave(); }
    InFlight& in_;
  };
  unsigned seed_;
  std::set<std::string> failingTerms_;
};

// The demo brain's answers, each after its delay; the digests of the videos
// named fail with the given code.
class ShuffledBrain : public Brain {
 public:
  ShuffledBrain(unsigned seed, std::set<std::string> failingVideos, std::string failureCode)
      : seed_(seed), failingVideos_(std::move(failingVideos)), failureCode_(std::move(failureCode)) {}
  std::string id() const override { return "fake"; }

  std::string complete(const std::string& system, const std::string& user, Signal signal) override {
    inFlight.enter();
    struct Leave {
      InFlight& in;
      ~Leave() { in.leave(); }
    } leave{inFlight};
    shuffledDelay(seed_, user, signal);
    if (system == digestPrompt) {
      const std::string videoId = textOr(memberOrNull(parseJson(user), "video"), "id");
      if (failingVideos_.count(videoId)) throw ZindraError(failureCode_, "模型调用失败。");
    }
    return demo_.complete(system, user, signal);
  }

  InFlight inFlight;

 private:
  unsigned seed_;
  std::set<std::string> failingVideos_;
  std::string failureCode_;
  DemoBrain demo_;
};

struct Scenario {
  std::string name;
  std::set<std::string> failingTerms;
  std::set<std::string> failingDigests;
  std::string digestFailure;
  // A failed call may or may not have a sibling in flight already: the calls
  // made then differ, the session does not.
  bool sameCalls;
};

struct Outcome {
  Json session;
  std::vector<int> commentCounts;
  std::vector<int> digestCounts;
  int sourcePeak = 0;
  int modelPeak = 0;
};

Outcome runWith(const Scenario& scenario, int limit, unsigned seed) {
  ShuffledSource source(seed, scenario.failingTerms);
  ShuffledBrain brain(seed, scenario.failingDigests, scenario.digestFailure);
  RunLimits limits(limit, brain.id());
  Outcome outcome;
  std::mutex progressMutex;
  WordPack pack = testing::pack("MY", {term("空气炸锅", "zh"), term("air fryer", "en"), term("penggoreng", "ms"),
                                       term("periuk", "ms"), term("fryer murah", "en", false)});
  ResearchSession session = runResearch(ResearchOptions{
      .country = Country::MY,
      .keyword = "空气炸锅",
      .wordPack = pack,
      .source = source,
      .brain = brain,
      .onProgress =
          [&](const ProgressEvent& event) {
            std::lock_guard lock(progressMutex);
            if (event.phase == "comments") outcome.commentCounts.push_back(event.current.value_or(-1));
            if (event.phase == "digest") outcome.digestCounts.push_back(event.current.value_or(-1));
          },
      .limits = &limits,
  });
  outcome.session = toJson(session);
  // What may differ: the id, and the times.
  outcome.session.erase("id");
  Json& cost = outcome.session["runCost"];
  for (const char* time : {"modelMs", "sourceMs", "elapsedMs"}) cost.erase(time);
  if (!scenario.sameCalls) {
    for (const char* count : {"modelCalls", "searchCalls", "commentPageCalls"}) cost.erase(count);
  }
  outcome.sourcePeak = source.inFlight.peak();
  outcome.modelPeak = brain.inFlight.peak();
  return outcome;
}

std::vector<int> upTo(int last) {
  std::vector<int> out;
  for (int i = 0; i <= last; ++i) out.push_back(i);
  return out;
}

TEST(ResearchParallel, TheSessionIsTheSameForAnyLimitAndAnyOrderTheCallsEndIn) {
  const std::vector<Scenario> scenarios = {
      {"every call answers", {}, {}, "", true},
      {"a Malay term's search and one digest fail", {"periuk"}, {"v6"}, "brain_http", false},
      {"the model is unavailable twice", {}, {"v5", "v2"}, "brain_rate_limited", false},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    const Outcome reference = runWith(scenario, 1, 1);
    const Json& session = reference.session;
    ASSERT_EQ(session["videos"].size(), 10u);
    // Multiples of 4 have no comments: v0, v4 and v8 stay pending.
    EXPECT_EQ(session["coverage"]["pendingVideos"], Json({"v0", "v4", "v8"}));
    EXPECT_EQ(reference.commentCounts, upTo(10));
    EXPECT_EQ(reference.digestCounts, upTo(7));
    EXPECT_EQ(reference.sourcePeak, 1);
    EXPECT_EQ(reference.modelPeak, 1);
    for (int limit : {1, 2, 4, 8}) {
      for (unsigned seed : {7u, 2024u}) {
        SCOPED_TRACE("limit " + std::to_string(limit) + ", seed " + std::to_string(seed));
        const Outcome outcome = runWith(scenario, limit, seed);
        EXPECT_EQ(outcome.session, session) << outcome.session.dump(1);
        // Progress counts the videos finished, one by one.
        EXPECT_EQ(outcome.commentCounts, reference.commentCounts);
        EXPECT_EQ(outcome.digestCounts, reference.digestCounts);
        EXPECT_LE(outcome.sourcePeak, limit);
        EXPECT_LE(outcome.modelPeak, limit);
        // Calls did overlap: one after the other would not tell the orders apart.
        if (limit > 1) {
          EXPECT_GT(outcome.sourcePeak, 1);
        }
      }
    }
  }
}

TEST(ResearchParallel, AModelUnavailableTwiceGivesLaterVideosTheSimpleDigestInSampleOrder) {
  const Outcome outcome = runWith({"unavailable", {}, {"v5", "v2"}, "brain_rate_limited", false}, 4, 3);
  const Json& digests = outcome.session["digests"];
  std::vector<std::string> simple;
  for (const Json& digest : digests) {
    if (digest["commentThemes"][0]["theme"] == "评论原句") simple.push_back(digest["videoId"]);
  }
  // Videos with comments, in sample order: v1 v2 v3 v5 v6 v7 v9. The second
  // unavailable one is v5; all after it are simple too, whatever came back.
  EXPECT_EQ(simple, (std::vector<std::string>{"v2", "v5", "v6", "v7", "v9"}));
  // The model's failures were rate limiting, and the gap says so.
  EXPECT_EQ(outcome.session["brief"]["gaps"], Json({"10 条里只完成 7 条评论", "模型一直在限流，之后的步骤改用简版结果"}));
}

// A search that fails the step stops the searches after it, but one before
// it may still fail first, as it would have one after the other.
TEST(ResearchParallel, TheFirstFailingTermInPackOrderFailsTheSearch) {
  class Source : public VideoSource {
   public:
    std::string id() const override { return "tikhub"; }
    std::vector<VideoRecord> searchVideos(const std::string& keyword, const std::string&, int, int,
                                          Signal signal) override {
      // The first term fails late, the second at once, the rest never end
      // unless stopped.
      if (keyword == "first") {
        if (signal->waitFor(50ms)) throw AbortError();
        throw ZindraError("mcp_tool", "first failed");
      }
      if (keyword == "second") throw ZindraError("mcp_tool", "second failed");
      signal->waitFor(60s);
      throw AbortError();
    }
    CommentPage fetchCommentsPage(const std::string&, const Cursor&, int, Signal) override { return {}; }
  } source;
  for (int limit : {1, 4}) {
    SCOPED_TRACE(limit);
    PeerLimit peer(limit);
    const WordPack pack =
        testing::pack("MY", {term("first", "zh"), term("second", "en"), term("third", "en"), term("fourth", "zh")});
    RunCoverage coverage;
    try {
      searchSample(source, pack, "MY", 10, nullptr, {}, &coverage, &peer);
      ADD_FAILURE() << "no failure";
    } catch (const ZindraError& error) {
      EXPECT_EQ(error.message(), "first failed");
    }
    EXPECT_EQ(coverage.terms[0].outcome, "failed");
    EXPECT_EQ(coverage.terms[2].outcome, "notSearched");
  }
}

}  // namespace
}  // namespace zindra
