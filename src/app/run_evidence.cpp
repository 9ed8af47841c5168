/*
 * Prints a finished session's checks, coverage and cost as text lines, skipping each part the
 * session lacks.
 */
#include "app/run_evidence.h"

#include "research/coverage.h"
#include "research/run_cost.h"

namespace zindra {

void printRunEvidence(std::ostream& out, const ResearchSession& session) {
  if (session.quoteCheck) out << session.quoteCheck->countText << "\n";
  if (session.numberCheck) out << session.numberCheck->countText << "\n";
  if (session.coverage) out << "覆盖：" << coverageSummary(*session.coverage) << "\n";
  if (session.runCost) {
    const RunCost& cost = *session.runCost;
    out << "花费：" << costSummary(cost) << "\n";
    // The estimate sits inside the cost, so a session without a cost shows neither.
    if (cost.estimate) out << "预估：" << estimateSummary(*cost.estimate) << "\n";
  }
}

}  // namespace zindra
