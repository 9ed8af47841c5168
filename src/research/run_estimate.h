#pragma once
// What a run is likely to cost before it starts: the calls the pack and the
// fixed limits of the search and comment steps allow, and a model-cost range
// from the model's price and the sizes of the prompts it will be sent.
#include <optional>
#include <string>
#include <tuple>

#include "core/json.h"
#include "core/json_fields.h"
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
};

RunEstimate estimateRun(const EstimateInput& input);

// The same once the search is done: its calls are known, and so is the
// number of videos whose comments are paged and digested.
RunEstimate estimateAfterSearch(const EstimateInput& input, int searchCalls, int videos);

// "模型 2–12 次 · 约 $0.0100–$0.0500；数据 3–418 次 · 约 $0.0030–$0.4180",
// for a line labelled "预估".
std::string estimateSummary(const RunEstimate& estimate);

Json toJson(const RunEstimate& estimate);
// Estimates stored before the low end of the model calls was kept have one
// figure, "modelCalls", which is then both ends; impossible numbers read as
// missing.
RunEstimate estimateFromJson(const Json& json);

}  // namespace zindra
