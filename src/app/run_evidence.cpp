#include "app/run_evidence.h"

#include "research/coverage.h"
#include "research/run_cost.h"

namespace zindra {

void printRunEvidence(std::ostream& out, const ResearchSession& session) {
  if (session.quoteCheck) out << textOr(*session.quoteCheck, "countText") << "\n";
  if (session.coverage) out << coverageSummary(coverageFromJson(*session.coverage)) << "\n";
  if (session.runCost) {
    const RunCost cost = runCostFromJson(*session.runCost);
    out << costSummary(cost) << "\n";
    if (cost.estimate) out << estimateSummary(*cost.estimate) << "\n";
  }
}

}  // namespace zindra
