#pragma once
// The comparison's optional model step: themes only one side names are sent
// to the brain in one call, which names those that say the same thing in
// other words ("东马运费" and "运费太贵"). Off unless asked for; its cost is
// estimated before it runs and counted when it has.
#include <optional>
#include <string>

#include "core/brain.h"
#include "report/compare_model.h"
#include "research/run_cost.h"

namespace zindra {

extern const char* const themePairingPrompt;

// Pretty JSON of {a: {label, themes}, b: {label, themes}}: the one-sided
// themes of each side, in the comparison's order.
std::string themePairingUserMessage(const ComparisonModel& model);

// Whether there is anything for the step to pair: a one-sided theme on
// each side.
bool themePairingOffered(const ComparisonModel& model);

// One call and its answer, at most a few hundred tokens each way.
struct PairingEstimate {
  double tokensLow = 0;
  double tokensHigh = 0;
  std::optional<double> costLowUsd;  // absent for a CLI or an unpriced model
  std::optional<double> costHighUsd;
};
PairingEstimate estimateThemePairing(const ComparisonModel& model, const std::string& brainId,
                                     std::optional<TokenPrice> price);
// "模型 1 次 · 约 300–1200 tokens · 约 $0.0001–$0.0004"
std::string pairingEstimateSummary(const PairingEstimate& estimate);
// "模型 1 次 · 320+40 tokens · $0.0001 · 1.2 秒"
std::string pairingCostSummary(const RunCost& cost);

// Asks the brain once and joins every pair its answer names that joins a
// one-sided theme of A with one of B; the joined pairs are marked as the
// model's. Answers how many were joined. Throws what the brain throws, and
// when the answer holds no JSON object.
int pairThemesWithBrain(ComparisonModel& model, Brain& brain, Signal signal);

}  // namespace zindra
