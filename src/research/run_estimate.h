#pragma once
// What a run is likely to cost before it starts: the calls the pack and the
// fixed limits of the search and comment steps allow, and a model-cost range
// from the model's price and the sizes of the prompts it will be sent.
#include <optional>
#include <string>

#include "core/evidence_records.h"
#include "core/records.h"

namespace zindra {

struct TokenPrice {
  double promptPerToken = 0;      // US dollars
  double completionPerToken = 0;  // US dollars
};

// TikHub bills each successful API request; its published base price is
// 0.001 USD per request (https://tikhub.io/index.php/2024/05/30/tikhub-pricing-adjustment,
// "adjust the base price from $0.002 to $0.001"), lowered by tiered discounts
// from 1000 requests a day on. A run is far below that, so the base price is
// the estimate; some endpoints may be priced apart, which this cannot see.
inline constexpr double tikhubUsdPerRequest = 0.001;

// The data price per request of a source: TikHub's base price, nothing for
// the demo source, unknown for a custom MCP server.
std::optional<double> dataUsdPerRequest(const std::string& sourceId);

struct EstimateInput {
  std::string brainId;  // "openrouter", "cli:{kind}" or "demo"
  std::string sourceId;
  std::string keyword;
  std::string country;
  std::optional<WordPack> wordPack;  // absent: the brain expands the keyword first
  int videoCount = defaultVideoCount;
  int commentsPerVideo = defaultCommentsPerVideo;
  std::optional<TokenPrice> price;  // the OpenRouter model's, when known
};

RunEstimate estimateRun(const EstimateInput& input);

// The same once the search is done: its calls are known, and so is the
// number of videos whose comments are paged and digested.
RunEstimate estimateAfterSearch(const EstimateInput& input, int searchCalls, int videos);

// "模型 2–12 次 · 约 $0.0100–$0.0500；数据 3–418 次 · 约 $0.0030–$0.4180",
// for a line labelled "预估".
std::string estimateSummary(const RunEstimate& estimate);

}  // namespace zindra
