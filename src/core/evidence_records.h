#pragma once
// The evidence a run keeps beside its brief: the check of its quotes and of
// its figures, what its search and comment steps reached, and what it cost
// beside its estimate. Plain records, each with its member table; the
// research steps make them, the session stores them, the report reads them.
//
// Evidence is stored as it was written: a record read from a stored session
// keeps the members it was stored with, in their order, and those it does
// not know (see StoredMembers), so a session stored by any version is
// written back byte for byte.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json.h"
#include "core/json_fields.h"

namespace zindra {

// ---- The quotes ----

struct QuoteCheck {
  std::string text;
  bool found = false;
  std::optional<std::string> commentId;  // on a found quote
  std::optional<std::string> videoId;
  std::string where;  // "angles/0", "obstacles/1", "contentWants/0", "digests/2/commentThemes/0"
  std::string note;   // on a quote not found
  Json extra = Json::object();
  StoredMembers storedMembers{};

  static constexpr std::tuple fields{
      Field{"text", &QuoteCheck::text},
      Field{"found", &QuoteCheck::found},
      Field{"commentId", &QuoteCheck::commentId},
      Field{"videoId", &QuoteCheck::videoId},
      Field{"where", &QuoteCheck::where},
      Field{"note", &QuoteCheck::note, whenFilledIn},
  };
};

struct QuoteCheckResult {
  int found = 0;
  int total = 0;
  std::string countText;  // "原话核对：{found}/{total} 句在样本评论里"
  std::vector<QuoteCheck> quotes;
  // The matcher that made the verdicts (quoteMatcher, research/quote_check.h);
  // absent on checks kept before it was written down.
  std::optional<int> matcher;
  Json extra = Json::object();
  StoredMembers storedMembers{};

  static constexpr std::tuple fields{
      Field{"found", &QuoteCheckResult::found},
      Field{"total", &QuoteCheckResult::total},
      Field{"countText", &QuoteCheckResult::countText},
      Field{"quotes", &QuoteCheckResult::quotes},
      Field{"matcher", &QuoteCheckResult::matcher, whenFilledIn},
  };
};

// ---- The figures ----

struct NumberCheck {
  std::string where;    // the item: "angles/0", "obstacles/1", "contentWants/0"
  std::string member;   // where in it: "videoHits" (its share), "commentCount", or a text: "title", "do", "evidence", "theme"
  std::string written;  // the figure as the model wrote it: "8/10 条", "约 64 条评论"
  bool ok = false;
  std::string note;     // only on a figure that fails: "模型写 8/10 条，样本是 3 条视频"
  Json extra = Json::object();
  StoredMembers storedMembers{};

  static constexpr std::tuple fields{
      Field{"where", &NumberCheck::where},
      Field{"member", &NumberCheck::member},
      Field{"written", &NumberCheck::written},
      Field{"ok", &NumberCheck::ok},
      Field{"note", &NumberCheck::note, whenFilledIn},
  };
};

struct NumberCheckResult {
  int ok = 0;
  int total = 0;
  std::string countText;  // "数字核对：{ok}/{total} 个数字对得上样本"
  std::vector<NumberCheck> figures;
  Json extra = Json::object();
  StoredMembers storedMembers{};

  static constexpr std::tuple fields{
      Field{"ok", &NumberCheckResult::ok},
      Field{"total", &NumberCheckResult::total},
      Field{"countText", &NumberCheckResult::countText},
      Field{"figures", &NumberCheckResult::figures},
  };
};

// ---- What the search and the comment paging reached ----

struct WindowCoverage {
  int days = 0;       // 30 or 7
  double videos = 0;  // records the search returned
  Json extra = Json::object();
  StoredMembers storedMembers{};

  static constexpr std::tuple fields{
      Field{"days", &WindowCoverage::days},
      Field{"videos", &WindowCoverage::videos},
  };
  static void afterRead(WindowCoverage& window, const Json& stored);
};

struct TermCoverage {
  std::string term;
  std::string lang;
  // "found", "empty" (nothing in either window), "dropped" (a Malay term that
  // found nothing or failed), "failed" (its search failed the run),
  // "stopped" (the run stopped during it), "notSearched" (the run stopped
  // before it), "off" (switched off in the pack).
  std::string outcome;
  std::vector<WindowCoverage> windows;
  std::optional<std::string> error;  // the failure's line, for "dropped" and "failed"
  Json extra = Json::object();
  StoredMembers storedMembers{};

  static constexpr std::tuple fields{
      Field{"term", &TermCoverage::term},
      Field{"lang", &TermCoverage::lang},
      Field{"outcome", &TermCoverage::outcome},
      Field{"windows", &TermCoverage::windows},
      Field{"error", &TermCoverage::error},
  };
};

struct VideoCoverage {
  std::string videoId;
  double commentCount = 0;    // what the video states
  double commentsPulled = 0;  // distinct comments fetched
  double commentsKept = 0;    // after the cut to the target
  int pages = 0;              // pages fetched
  // "target" (enough comments), "noMore" (hasMore false), "emptyPage" (a page
  // with no items that still claimed more), "pageCap" (the 40-page cap),
  // "stopped" (the run stopped), "error" (a page failed).
  std::string stopReason;
  Json extra = Json::object();
  StoredMembers storedMembers{};

  static constexpr std::tuple fields{
      Field{"videoId", &VideoCoverage::videoId},
      Field{"commentCount", &VideoCoverage::commentCount},
      Field{"commentsPulled", &VideoCoverage::commentsPulled},
      Field{"commentsKept", &VideoCoverage::commentsKept},
      Field{"pages", &VideoCoverage::pages},
      Field{"stopReason", &VideoCoverage::stopReason},
  };
  static void afterRead(VideoCoverage& video, const Json& stored);
};

// A peer that turned calls away (429 or 503) during the run, and how far it
// made the run slow down.
struct RateLimitCoverage {
  std::string peer;   // "source" or "model"
  int status = 0;     // the first such answer's
  int answers = 0;    // how many such answers came
  int limitFrom = 0;  // calls in flight at once allowed when the run began
  int limitTo = 0;    // and when it ended
  Json extra = Json::object();
  StoredMembers storedMembers{};

  static constexpr std::tuple fields{
      Field{"peer", &RateLimitCoverage::peer},
      Field{"status", &RateLimitCoverage::status},
      Field{"answers", &RateLimitCoverage::answers},
      Field{"limitFrom", &RateLimitCoverage::limitFrom},
      Field{"limitTo", &RateLimitCoverage::limitTo},
  };
};

struct RunCoverage {
  std::vector<TermCoverage> terms;
  std::vector<VideoCoverage> videos;  // the videos whose comments were paged, in sample order
  std::vector<std::string> pendingVideos;
  std::vector<RateLimitCoverage> rateLimits;  // source first; peers that never refused are left out
  Json extra = Json::object();
  StoredMembers storedMembers{};

  static constexpr std::tuple fields{
      Field{"terms", &RunCoverage::terms},
      Field{"videos", &RunCoverage::videos},
      Field{"pendingVideos", &RunCoverage::pendingVideos},
      Field{"rateLimits", &RunCoverage::rateLimits, whenFilledIn},
  };
  static void afterRead(RunCoverage& coverage, const Json& stored);
};

// ---- What the run cost ----

// Every figure is a range. The low end is what the smallest run that ends in
// a brief of its own takes (one video found, one page of its comments, no
// digest), so no finished run that was not stopped takes less; the high end
// is every video paged to the 40-page cap and digested.
struct RunEstimate {
  int modelCallsLow = 0;
  int modelCallsHigh = 0;
  int searchCallsLow = 0;
  int searchCallsHigh = 0;
  int commentPageCallsLow = 0;   // one page of one video
  int commentPageCallsHigh = 0;  // every video paged to the 40-page cap
  double promptTokensLow = 0;
  double promptTokensHigh = 0;
  double completionTokensLow = 0;
  double completionTokensHigh = 0;
  std::optional<double> modelCostLowUsd;  // absent for a CLI or an unpriced model
  std::optional<double> modelCostHighUsd;
  std::optional<double> dataCostLowUsd;  // absent for a custom MCP server
  std::optional<double> dataCostHighUsd;
  Json extra = Json::object();
  StoredMembers storedMembers{};

  static constexpr std::tuple fields{
      Field{"modelCallsLow", &RunEstimate::modelCallsLow},
      Field{"modelCallsHigh", &RunEstimate::modelCallsHigh},
      Field{"searchCallsLow", &RunEstimate::searchCallsLow},
      Field{"searchCallsHigh", &RunEstimate::searchCallsHigh},
      Field{"commentPageCallsLow", &RunEstimate::commentPageCallsLow},
      Field{"commentPageCallsHigh", &RunEstimate::commentPageCallsHigh},
      Field{"promptTokensLow", &RunEstimate::promptTokensLow},
      Field{"promptTokensHigh", &RunEstimate::promptTokensHigh},
      Field{"completionTokensLow", &RunEstimate::completionTokensLow},
      Field{"completionTokensHigh", &RunEstimate::completionTokensHigh},
      Field{"modelCostLowUsd", &RunEstimate::modelCostLowUsd},
      Field{"modelCostHighUsd", &RunEstimate::modelCostHighUsd},
      Field{"dataCostLowUsd", &RunEstimate::dataCostLowUsd},
      Field{"dataCostHighUsd", &RunEstimate::dataCostHighUsd},
  };
  // Estimates stored before the low end of the model calls was kept have one
  // figure, "modelCalls", which is then both ends.
  static void afterRead(RunEstimate& estimate, const Json& stored);
};

struct RunCost {
  std::string brain;                 // the brain's id
  std::optional<std::string> model;  // the OpenRouter model
  int modelCalls = 0;
  double modelMs = 0;  // wall time with a model call in flight
  std::optional<double> promptTokens;  // when the back end reported usage
  std::optional<double> completionTokens;
  std::optional<double> modelCostUsd;
  // "gateway" (every answer stated its cost), "catalogue" (tokens priced from
  // the model catalogue), "free" (the demo brain), "unknown" (no usage or no
  // price to go by), "notCounted" (a local CLI: calls and time only).
  std::string modelCostBasis;
  std::string source;  // the source's id
  int searchCalls = 0;
  int commentPageCalls = 0;
  double sourceMs = 0;  // wall time with a data-source call in flight
  std::optional<double> dataCostUsd;       // estimated from the per-request price
  std::optional<double> dataUsdPerRequest;
  double elapsedMs = 0;
  std::optional<RunEstimate> estimate;
  Json extra = Json::object();
  StoredMembers storedMembers{};

  static constexpr std::tuple fields{
      Field{"brain", &RunCost::brain},
      Field{"model", &RunCost::model},
      Field{"modelCalls", &RunCost::modelCalls},
      Field{"modelMs", &RunCost::modelMs},
      Field{"promptTokens", &RunCost::promptTokens},
      Field{"completionTokens", &RunCost::completionTokens},
      Field{"modelCostUsd", &RunCost::modelCostUsd},
      Field{"modelCostBasis", &RunCost::modelCostBasis},
      Field{"source", &RunCost::source},
      Field{"searchCalls", &RunCost::searchCalls},
      Field{"commentPageCalls", &RunCost::commentPageCalls},
      Field{"sourceMs", &RunCost::sourceMs},
      Field{"dataCostUsd", &RunCost::dataCostUsd},
      Field{"dataUsdPerRequest", &RunCost::dataUsdPerRequest},
      Field{"elapsedMs", &RunCost::elapsedMs},
      Field{"estimate", &RunCost::estimate},
  };
  static void afterRead(RunCost& cost, const Json& stored);
};

// JSON conversion through each record's `fields`; the readers apply the
// records' rules: counts, times and prices no run can have read as missing.
Json toJson(const QuoteCheckResult& result);
Json toJson(const NumberCheckResult& result);
Json toJson(const RunCoverage& coverage);
Json toJson(const RunEstimate& estimate);
Json toJson(const RunCost& cost);
QuoteCheckResult quoteCheckFromJson(const Json& json);
NumberCheckResult numberCheckFromJson(const Json& json);
RunCoverage coverageFromJson(const Json& json);
RunEstimate estimateFromJson(const Json& json);
RunCost runCostFromJson(const Json& json);

}  // namespace zindra
