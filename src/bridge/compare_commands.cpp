/*
 * Compares two stored runs and, on request, lets a model pair their themes. Both commands read the
 * brain setting, build the comparison from the history and only then make an HTTP client. The
 * estimate is worked out from the comparison without running the pairing, while the pairing itself
 * changes the comparison in place and records its cost there.
 */
#include "bridge/compare_commands.h"

#include <chrono>

#include "assembly/run_pricing.h"
#include "core/errors.h"
#include "host/curl_http_client.h"

namespace zindra {

namespace {

// The run cost wants a source beside the brain; the pairing step has none.
class NoSource : public VideoSource {
 public:
  std::string id() const override { return "none"; }
  std::vector<VideoRecord> searchVideos(const std::string&, const std::string&, int, int, Signal) override { return {}; }
  CommentPage fetchCommentsPage(const std::string&, const Cursor&, int, Signal) override { return {}; }
};

Json estimateJson(const PairingEstimate& estimate, bool offered) {
  Json j{{"offered", offered}, {"tokensLow", jsNumber(estimate.tokensLow)}, {"tokensHigh", jsNumber(estimate.tokensHigh)}};
  // The costs are optional and tested one by one; an unknown one is left out of the answer, not
  // sent as zero.
  if (estimate.costLowUsd) j["costLowUsd"] = jsNumber(*estimate.costLowUsd);
  if (estimate.costHighUsd) j["costHighUsd"] = jsNumber(*estimate.costHighUsd);
  j["summary"] = pairingEstimateSummary(estimate);
  return j;
}

}  // namespace

ComparisonModel comparisonOf(RunHistory& runs, const std::string& a, const std::string& b) {
  // Checked before the history is touched, so equal ids give "same_run" even when no such run is
  // kept.
  if (a == b) throw ZindraError("same_run", "这是同一场研究，换一场来对比。");
  const KeptRun left = runs.open(a);
  const KeptRun right = runs.open(b);
  return compareRuns(RunToCompare{left.session, left.savedAt}, RunToCompare{right.session, right.savedAt});
}

PairingEstimate themePairingEstimate(const ComparisonModel& model, const BrainSetting& setting, HttpClient& http) {
  ModelPricing pricing = pricingFor(setting, http);
  // A setting may come without a price lookup; the estimate is then made with no price.
  return estimateThemePairing(model, brainIdOf(setting), pricing.price ? pricing.price() : std::nullopt);
}

void runThemePairing(ComparisonModel& model, const BrainSetting& setting, HttpClient& http,
                     const PairingEstimate& estimate) {
  // Leaves `model.pairing` untouched and makes no brain, so callers need not check first.
  if (!themePairingOffered(model)) return;
  ModelPricing pricing = pricedOnce(pricingFor(setting, http));
  auto brain = makeBrain(setting, http);
  // `metered` wraps `brain` and must be the one handed to the pairing, since the cost below is
  // read from it. The clock starts after the setup, so making the brain is not timed.
  MeteredBrain metered(*brain);
  const auto start = std::chrono::steady_clock::now();
  const int joined = pairThemesWithBrain(model, metered, nullptr);
  NoSource none;
  const RunCost cost = runCostOf(metered, MeteredSource(none), millisecondsSince(start), &pricing);
  // Reached only when the pairing and its costing have returned; an exception from either leaves
  // `ran` as it was.
  model.pairing.ran = true;
  model.pairing.pairsFound = joined;
  model.pairing.costSummary = pairingCostSummary(cost);
  model.pairing.estimateSummary = pairingEstimateSummary(estimate);
  model.pairing.cost = cost;
}

Json comparisonJson(const ComparisonModel& model) {
  Json j = toJson(model);
  j["markdown"] = comparisonMarkdown(model);
  return j;
}

Json CompareCommands::compareRuns(const CompareRunsArgs& args) {
  const BrainSetting setting = brainSettingFromJson(args.brain.orEmpty());
  ComparisonModel model = comparisonOf(*runs_, args.a, args.b);
  if (args.pairThemes && themePairingOffered(model)) {
    CurlHttpClient http;
    // The estimate is an argument, so it is worked out before the pairing starts to change
    // `model`.
    runThemePairing(model, setting, http, themePairingEstimate(model, setting, http));
  }
  return comparisonJson(model);
}

Json CompareCommands::estimateThemePairing(const PairingEstimateArgs& args) {
  const BrainSetting setting = brainSettingFromJson(args.brain.orEmpty());
  const ComparisonModel model = comparisonOf(*runs_, args.a, args.b);
  CurlHttpClient http;
  // The figures are given even when there is nothing to pair; `offered` tells the two cases apart.
  return estimateJson(themePairingEstimate(model, setting, http), themePairingOffered(model));
}

}  // namespace zindra
