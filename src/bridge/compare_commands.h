#pragma once
// The comparison of two stored runs: `compare_runs` builds it from the two
// sessions the history holds, without a model unless `pairThemes` asks for
// the optional step; `estimate_theme_pairing` says what that step would
// cost, before it runs.
#include <memory>
#include <string>

#include "bridge/command_declarations.h"
#include "assembly/engine_parts.h"
#include "bridge/run_history.h"
#include "core/http.h"
#include "core/json.h"
#include "report/compare_model.h"
#include "report/theme_pairing.h"

namespace zindra {

// The comparison of the runs `a` and `b` as the history holds them. Throws
// ZindraError "run_not_found" for a run the history no longer has and
// "same_run" when both ids name one run.
ComparisonModel comparisonOf(RunHistory& runs, const std::string& a, const std::string& b);

// What the optional pairing step would cost with this brain; may look the
// model's price up (one request for the catalogue). `http` must outlive it.
PairingEstimate themePairingEstimate(const ComparisonModel& model, const BrainSetting& setting, HttpClient& http);
// The optional step: one model call, its pairs joined and marked, its
// estimate and cost kept in `model.pairing`. Does nothing when there is
// nothing to pair.
void runThemePairing(ComparisonModel& model, const BrainSetting& setting, HttpClient& http,
                     const PairingEstimate& estimate);

// The comparison as the bridge answers it: the model with its Markdown.
Json comparisonJson(const ComparisonModel& model);

class CompareCommands {
 public:
  explicit CompareCommands(std::shared_ptr<RunHistory> runs) : runs_(std::move(runs)) {}

  // {a, b, pairThemes?, brain?} -> ComparisonModel and its `markdown`, as
  // 存储 saves it. With pairThemes true,
  // one model call pairs the themes worded differently; its estimate and
  // cost come back in `pairing`.
  Json compareRuns(const CompareRunsArgs& args);
  // {a, b, brain?} -> {offered, tokensLow, tokensHigh, costLowUsd?,
  // costHighUsd?, summary}; no model is asked.
  Json estimateThemePairing(const PairingEstimateArgs& args);

 private:
  std::shared_ptr<RunHistory> runs_;
};

}  // namespace zindra
