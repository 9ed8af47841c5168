// Counts no sample can have (negative, beyond 1e12, not finite, 1e300) read
// as missing wherever they come from: a stored session and its cost and
// coverage, a model's brief and digest, the gateway's usage. None reaches an
// out-of-range conversion or a figure on the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brains/openrouter_brain.h"
#include "core/json.h"
#include "core/records.h"
#include "host/curl_http_client.h"
#include "report/report_model.h"
#include "research/brief_writer.h"
#include "research/coverage.h"
#include "research/digest.h"
#include "research/run_cost.h"
#include "support/raw_http_server.h"
#include "support/temp_home.h"

using namespace zindra;

namespace {

// Impossible counts as JSON numbers (a parser refuses one beyond a double's
// range, so none is infinite there)...
const std::vector<std::string> impossible = {"-3", "1000000000001", "1e300", "-1e300"};
// ...and as a model may write them, in text.
const std::vector<std::string> impossibleTexts = {"-3", "1000000000001", "1e300", "1e400", "Infinity", "-Infinity"};

}  // namespace

// Puts each impossible value into nearly every count of one stored session, then follows it
// through reading, the report model, the cost summary and the coverage. The records around the bad
// counts must survive: only the counts themselves read as missing.
TEST(ImpossibleCounts, ReadAsMissingInAStoredSessionItsCostAndItsCoverage) {
  for (const std::string& value : impossible) {
    // Video v1 carries the impossible value while v2 has real counts, so the totals below show
    // whether anything of v1 leaks in. The value 1000000000001 is just one past the limit, and
    // 1e300 is finite but fits no integer type.
    const std::string stored =
        R"({"id":"research_1","country":"MY","keyword":"风扇","wordPack":{"input":"风扇","country":"MY","terms":[]},)"
        R"("videos":[{"id":"v1","title":"t","caption":"","author":"a","playCount":)" + value +
        R"(,"likeCount":)" + value + R"(,"commentCount":)" + value + R"(,"shareCount":)" + value +
        R"(,"createTime":1700000000,"matchedKeyword":"fan"},)"
        R"({"id":"v2","title":"u","caption":"","author":"a","playCount":5000,"likeCount":50,"commentCount":7,)"
        R"("createTime":1700000000,"matchedKeyword":"fan"}],)"
        R"("commentsByVideo":{"v1":[{"id":"c1","videoId":"v1","text":"hi","likeCount":)" + value +
        R"(,"isPinned":false,"authorLiked":false}]},)"
        R"("digests":[{"videoId":"v1","captionLanguage":"en","hook":"h","commentThemes":[{"theme":"运费","count":)" +
        value + R"(,"quote":""}],"obstacles":[]}],)"
        R"("brief":{"incomplete":false,"gaps":[],"heat":"","whyHit":"","commentCross":"","angles":"","markdown":"# b",)"
        R"("sortRule":"","verdict":"v","heatHeadline":"","whyHitHeadline":"","whyHitPoints":[],)"
        R"("obstacles":[{"theme":"运费","videoHits":)" + value + R"(,"videoTotal":)" + value +
        R"(,"commentCount":)" + value + R"(,"quote":"","kind":"buy"}],"angleItems":[]},)"
        R"("messages":[],)"
        R"("coverage":{"terms":[{"term":"fan","lang":"en","outcome":"found","windows":[{"days":)" + value +
        R"(,"videos":)" + value + R"(}]}],"videos":[{"videoId":"v1","commentCount":)" + value +
        R"(,"commentsPulled":)" + value + R"(,"commentsKept":)" + value + R"(,"pages":)" + value +
        R"(,"stopReason":"noMore"}],"pendingVideos":[]},)"
        R"("runCost":{"brain":"openrouter","modelCalls":)" + value + R"(,"modelMs":)" + value +
        R"(,"promptTokens":)" + value + R"(,"modelCostUsd":)" + value +
        R"(,"modelCostBasis":"gateway","source":"tikhub","searchCalls":)" + value + R"(,"commentPageCalls":)" +
        value + R"(,"sourceMs":0,"dataCostUsd":)" + value + R"(,"elapsedMs":)" + value +
        R"(,"estimate":{"modelCalls":)" + value + R"(,"searchCallsLow":)" + value + R"(,"promptTokensHigh":)" +
        value + R"(,"dataCostHighUsd":)" + value + R"(}}})";
    const ResearchSession session = sessionFromJson(parseJson(stored));
    const VideoRecord& video = session.videos[0];
    EXPECT_EQ(video.playCount, 0) << value;
    EXPECT_EQ(video.likeCount, 0) << value;
    EXPECT_EQ(video.commentCount, 0) << value;
    // The share count can be absent, so it reads as empty where the counts above fall back to 0.
    EXPECT_FALSE(video.shareCount) << value;
    EXPECT_EQ(session.commentsByVideo[0].second[0].likeCount, 0) << value;
    EXPECT_EQ(session.digests[0].commentThemes[0].count, 0) << value;
    const ObstacleItem& obstacle = session.brief.obstacles[0];
    // The three counts are checked as one sum, which is 0 when each has read as 0.
    EXPECT_EQ(obstacle.videoHits + obstacle.videoTotal + obstacle.commentCount, 0) << value;

    const ReportModel model = buildReportModel(session);
    // 5000 and 7 are v2's own numbers: v1 adds 0 to both sums.
    EXPECT_EQ(model.stats.plays, 5000) << value;
    EXPECT_EQ(model.stats.commentsListed, 7) << value;
    // Had 1000000000001 been kept, v1 would outrank v2's 5000 plays.
    EXPECT_EQ(model.videos[0].id, "v2") << value;  // ranked by the plays it really has

    const RunCost cost = *session.runCost;
    // rfind() with position 0 can match only at the start, so this checks the beginning of the
    // summary and leaves the rest open. Calls and times print as zeros, never as the stored value.
    EXPECT_EQ(costSummary(cost).rfind("模型 0 次 · — · 0.0 秒；数据 0 次 · 0.0 秒；共 0.0 秒", 0), 0u) << costSummary(cost);
    // These three can be absent and must be empty; a cost of 0 would be a different statement from
    // an unknown one.
    EXPECT_FALSE(cost.promptTokens || cost.modelCostUsd || cost.dataCostUsd) << value;
    EXPECT_EQ(cost.searchCalls + cost.commentPageCalls, 0) << value;
    EXPECT_EQ(cost.modelMs + cost.elapsedMs, 0) << value;
    // Bad members do not discard the estimate itself; the assertion also guards the dereferences
    // that follow.
    ASSERT_TRUE(cost.estimate) << value;
    EXPECT_EQ(cost.estimate->modelCallsHigh + cost.estimate->searchCallsLow, 0) << value;
    // Here the tokens fall back to 0, unlike the run's own promptTokens, while the estimate's data
    // cost stays empty.
    EXPECT_EQ(cost.estimate->promptTokensHigh, 0) << value;
    EXPECT_FALSE(cost.estimate->dataCostHighUsd) << value;

    const RunCoverage coverage = *session.coverage;
    // The term, its window and the video entry stay in their lists even though every count in them
    // is unusable.
    EXPECT_EQ(coverage.terms[0].windows[0].days + coverage.terms[0].windows[0].videos, 0) << value;
    const VideoCoverage& paged = coverage.videos[0];
    EXPECT_EQ(paged.commentCount + paged.commentsPulled + paged.commentsKept + paged.pages, 0) << value;
  }
}

TEST(ImpossibleCounts, ReadAsMissingInAModelsAnswers) {
  for (const std::string& value : impossibleTexts) {
    // The counts are quoted, so they reach the code as JSON strings. That is what lets 1e400 and
    // Infinity be tried, which the parser would refuse as numbers.
    const Json obstacles = parseJson(R"([{"theme":"运费","videoHits":")" + value + R"(","videoTotal":")" + value +
                                     R"(","commentCount":")" + value + R"("}])");
    // The 3 is the size of the sample. It replaces a missing videoTotal, whereas a missing
    // videoHits or commentCount has nothing to replace it and becomes 0.
    const std::vector<ObstacleItem> items = normaliseObstacles(obstacles, 3);
    ASSERT_EQ(items.size(), 1u) << value;
    EXPECT_EQ(items[0].videoHits, 0) << value;
    EXPECT_EQ(items[0].videoTotal, 3) << value;  // the sample's count stands in
    EXPECT_EQ(items[0].commentCount, 0) << value;
  }
  // Written out in text, a count too long for any sample is missing too.
  const std::vector<ObstacleItem> parsed =
      parseObstacleText("- **运费**：出现在 99999999999999/3 条、覆盖约 99999999999999 条评论。", 3);
  // The line still yields its obstacle. The number has 14 digits, about 1e14 and so past the 1e12
  // limit, and both counts written with it read as 0.
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].videoHits, 0);
  EXPECT_EQ(parsed[0].commentCount, 0);
}

TEST(ImpossibleCounts, ReadAsMissingInTheGatewaysUsage) {
  for (const std::string& value : impossible) {
    // Only prompt_tokens and cost are impossible; completion_tokens stays at 12 to show that one
    // bad member does not cost the others their values.
    const std::string body = R"({"choices":[{"message":{"content":"答"}}],"usage":{"prompt_tokens":)" + value +
                             R"(,"completion_tokens":12,"cost":)" + value + "}}";
    // The length is taken from body.size(), which counts bytes: the one-character answer is three
    // bytes in UTF-8.
    zindra::testing::RawHttpServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Set before the brain is built and asked, so its request goes to this pass's server. Each
    // pass has a new server and therefore needs the variable set anew.
    zindra::testing::ScopedEnv base("ZINDRA_OPENROUTER_BASE", server.url(""));
    CurlHttpClient http;
    OpenRouterBrain brain("sk-test", "", http);
    const BrainReply reply = brain.reply("sys", "usr", nullptr);
    EXPECT_EQ(reply.text, "答") << value;
    const std::optional<TokenUsage>& usage = reply.usage;
    // The usage record must be present in spite of its bad members, and the checks below
    // dereference it.
    ASSERT_TRUE(usage) << value;
    EXPECT_EQ(usage->promptTokens, 0) << value;
    EXPECT_EQ(usage->completionTokens, 12) << value;
    // The token count falls back to 0, but the cost is left empty, which keeps an unknown cost
    // apart from a free call.
    EXPECT_FALSE(usage->costUsd) << value;
  }
}
