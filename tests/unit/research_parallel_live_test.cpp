// Several calls in flight against real loopback servers: a stop reaches every
// one of them, and a source that turns calls away slows the run down.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <iostream>
#include <mutex>

#include "assembly/engine_parts.h"
#include "core/cancel.h"
#include "host/curl_http_client.h"
#include "research/coverage.h"
#include "support/hostile_server.h"
#include "support/temp_home.h"

namespace zindra {
namespace {

using namespace std::chrono_literals;
using testing::HostileOptions;
using testing::HostileRequest;
using testing::HostileServer;
using testing::Hostility;

WordPack threeTerms() {
  WordPack pack;
  pack.input = "空气炸锅";
  pack.country = "MY";
  for (const auto& [text, lang] : {std::pair<const char*, const char*>{"空气炸锅", "zh"}, {"air fryer", "en"},
                                   {"penggoreng udara", "ms"}}) {
    WordPackTerm term;
    term.term = text;
    term.lang = lang;
    term.kept = true;
    pack.terms.push_back(term);
  }
  return pack;
}

// A live run on the server as a custom MCP source and an OpenRouter model.
RunSettings liveRun(const HostileServer& server, bool givePack, int parallel, Signal signal, ProgressFn onProgress = {}) {
  RunSettings settings;
  settings.country = Country::MY;
  settings.keyword = "空气炸锅";
  if (givePack) settings.wordPack = threeTerms();
  settings.source = SourceSetting{.kind = "custom", .url = server.url(), .apiKey = std::nullopt, .authorization = ""};
  settings.brain.kind = BrainKind::openrouter;
  settings.brain.apiKey = "sk-test";
  settings.signal = signal;
  settings.onProgress = std::move(onProgress);
  settings.parallel = parallel;
  return settings;
}

TEST(ResearchParallelLive, AStopInEachPhaseEndsEveryCallInFlight) {
  struct Case {
    std::string phase;
    std::function<bool(const HostileRequest&)> stalls;
    bool givePack;
    int inFlight;  // the calls that are held open when the stop comes
    std::vector<std::string> gaps;
  };
  const std::vector<Case> cases = {
      {"expanding", testing::modelAsked("搜词助手"), false, 1, {"扩词中途停止", "还没搜到视频"}},
      {"searching", testing::toolIs("fetch_search_video"), true, 4, {"搜索中途停止", "还没搜到视频"}},
      {"pulling comments", testing::toolIs("fetch_video_comments"), true, 4, {"8 条里只完成 0 条评论"}},
      {"digesting", testing::modelAsked("评论压缩"), true, 4, {"摘要中途停止，部分用了简版摘要"}},
      {"writing the brief", testing::modelAsked("写 brief"), true, 1, {"写 brief 时停止"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    HostileServer server(HostileOptions{.mode = Hostility::stall, .targets = c.stalls, .videoCount = 8});
    testing::ScopedEnv base("ZINDRA_OPENROUTER_BASE", server.modelBase());
    CurlHttpClient http;
    CancelToken stop;
    auto run = std::async(std::launch::async, [&] { return researchWith(liveRun(server, c.givePack, 4, &stop), http); });
    ASSERT_TRUE(server.waitFor(c.stalls, 60s));
    ASSERT_TRUE(server.waitForOpen([&](int open) { return open >= c.inFlight; }, 60s));
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop.fire();
    ResearchSession session = run.get();
    const auto stoppedIn = std::chrono::steady_clock::now() - stoppedAt;

    EXPECT_TRUE(session.brief.incomplete);
    EXPECT_EQ(session.brief.gaps, c.gaps);
    EXPECT_NE(session.brief.markdown.find("研究中途停止"), std::string::npos);
    EXPECT_LE(server.peakOpenRequests(), 4);
    // No call is left running: the server sees each one given up.
    EXPECT_TRUE(server.waitForOpen([](int open) { return open == 0; }, 5s)) << server.openRequests() << " still open";
    // For the figures in bench/README.md; not a pass mark.
    std::cout << "[ stop ] " << c.phase << " with " << c.inFlight << " call(s) in flight: run ended "
              << std::chrono::duration_cast<std::chrono::milliseconds>(stoppedIn).count() << " ms after the stop\n";
  }
}

// The first comment page is refused with 429 at once: the limit goes from 4
// to 2, the page is asked again, and from then on at most two calls are in
// flight. The run says so in its progress and in its coverage.
TEST(ResearchParallelLive, ARateLimitingSourceHalvesTheLimitForTheRestOfTheRun) {
  HostileServer server(HostileOptions{.mode = Hostility::rateLimit,
                                      .targets = testing::toolIs("fetch_video_comments"),
                                      .retryAfter = "0",
                                      .limitedAnswers = 1,
                                      .videoCount = 10,
                                      .sourceDelay = 100ms});
  testing::ScopedEnv base("ZINDRA_OPENROUTER_BASE", server.modelBase());
  CurlHttpClient http;
  std::mutex progressMutex;
  std::vector<ProgressEvent> events;
  ResearchSession session = researchWith(liveRun(server, true, 4, nullptr,
                                                 [&](const ProgressEvent& event) {
                                                   std::lock_guard lock(progressMutex);
                                                   events.push_back(event);
                                                 }),
                                         http);

  EXPECT_FALSE(session.brief.incomplete) << session.brief.markdown;
  const RunCoverage coverage = *session.coverage;
  ASSERT_EQ(coverage.rateLimits.size(), 1u);
  const RateLimitCoverage& limited = coverage.rateLimits[0];
  EXPECT_EQ(limited.peer, "source");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.answers, 1);
  EXPECT_EQ(limited.limitFrom, 4);
  EXPECT_EQ(limited.limitTo, 2);
  EXPECT_NE(coverageSummary(coverage).find("；数据源限流 1 次（HTTP 429），同时请求从 4 减到 2"), std::string::npos)
      << coverageSummary(coverage);
  const auto notice = std::find_if(events.begin(), events.end(), [](const ProgressEvent& event) {
    return event.message == "数据源限流（HTTP 429），同时请求从 4 减到 2";
  });
  ASSERT_NE(notice, events.end());
  EXPECT_EQ(notice->phase, "comments");

  // Ten videos and the page asked again. The first four start together; the
  // calls that were in flight when the limit dropped end within one answer's
  // time, and every page asked after that finds at most one other open.
  std::vector<HostileRequest> pages;
  for (const HostileRequest& request : server.requests()) {
    if (request.toolName == "fetch_video_comments") pages.push_back(request);
  }
  ASSERT_EQ(pages.size(), 11u);
  for (std::size_t i = 7; i < pages.size(); ++i) EXPECT_LE(pages[i].openOnArrival, 2) << "page request " << i;
}

}  // namespace
}  // namespace zindra
