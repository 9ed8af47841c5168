// The report's view of a run's evidence: the stored coverage and cost with
// what the view shows beside the numbers, so no label is worked out twice.
#include "report/report_model.h"

#include <algorithm>

namespace zindra {

Json reportCoverageJson(const RunCoverage& coverage, const std::vector<ReportVideo>& videos) {
  Json j = toJson(asMadeNow(coverage));
  for (Json& term : j["terms"]) term["outcomeLabel"] = termOutcomeLabel(textOr(term, "outcome"));
  for (Json& row : j["videos"]) {
    const std::string id = textOr(row, "videoId");
    auto video = std::find_if(videos.begin(), videos.end(), [&](const ReportVideo& v) { return v.id == id; });
    row["title"] = video == videos.end() ? id : video->title;
    row["stopLabel"] = stopReasonLabel(textOr(row, "stopReason"));
  }
  j["summary"] = coverageSummary(coverage);
  return j;
}

Json reportCostJson(const RunCost& cost) {
  Json j = toJson(asMadeNow(cost));
  j["summary"] = costSummary(cost);
  if (cost.estimate) j["estimateSummary"] = estimateSummary(*cost.estimate);
  return j;
}

}  // namespace zindra
