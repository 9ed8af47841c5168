/*
 * Holds the rules applied to evidence read from storage, and the JSON conversions of the run's
 * records. Each afterRead hook gets a record with the JSON it came from and adjusts members in
 * place; the conversions themselves go through the field tables in the header.
 */
#include "core/evidence_records.h"

namespace zindra {

void WindowCoverage::afterRead(WindowCoverage& window, const Json&) { keepPlausible(window.videos); }

void VideoCoverage::afterRead(VideoCoverage& video, const Json&) {
  // The loop runs over pointers so that keepPlausible changes the record's own members.
  for (double* count : {&video.commentCount, &video.commentsPulled, &video.commentsKept}) keepPlausible(*count);
}

void RunCoverage::afterRead(RunCoverage& coverage, const Json& stored) {
  // A pending video is named by its id; anything else in the list names none.
  coverage.pendingVideos.clear();
  // The list is rebuilt from the stored JSON: ["a", 5, "b"] gives "a" and "b". Looping over a JSON
  // null takes no steps, which leaves the list empty.
  for (const Json& id : memberOrNull(stored, "pendingVideos")) {
    if (id.is_string()) coverage.pendingVideos.push_back(id.get<std::string>());
  }
}

void RunEstimate::afterRead(RunEstimate& estimate, const Json& stored) {
  // The presence of modelCallsHigh decides: with it both ends stay as read, without it a stored
  // modelCalls of 12 becomes the range 12 to 12.
  if (!isPresent(stored, "modelCallsHigh")) {
    estimate.modelCallsLow = estimate.modelCallsHigh = intCountOr(stored, "modelCalls");
  }
  for (double* count : {&estimate.promptTokensLow, &estimate.promptTokensHigh, &estimate.completionTokensLow,
                        &estimate.completionTokensHigh}) {
    keepPlausible(*count);
  }
  for (std::optional<double>* usd :
       {&estimate.modelCostLowUsd, &estimate.modelCostHighUsd, &estimate.dataCostLowUsd, &estimate.dataCostHighUsd}) {
    keepPlausible(*usd);
  }
}

// The nested estimate is not touched here, as RunEstimate has its own hook.
void RunCost::afterRead(RunCost& cost, const Json&) {
  for (double* ms : {&cost.modelMs, &cost.sourceMs, &cost.elapsedMs}) keepPlausible(*ms);
  for (std::optional<double>* count : {&cost.promptTokens, &cost.completionTokens, &cost.modelCostUsd,
                                       &cost.dataCostUsd, &cost.dataUsdPerRequest}) {
    keepPlausible(*count);
  }
}

// Nested records such as QuoteCheck and TermCoverage are reached through their parents' field
// tables, so a new member is added in its table, not here.
Json toJson(const QuoteCheckResult& result) { return writeFields(result); }
Json toJson(const NumberCheckResult& result) { return writeFields(result); }
Json toJson(const RunCoverage& coverage) { return writeFields(coverage); }
Json toJson(const RunEstimate& estimate) { return writeFields(estimate); }
Json toJson(const RunCost& cost) { return writeFields(cost); }
QuoteCheckResult quoteCheckFromJson(const Json& json) { return readFields<QuoteCheckResult>(json); }
NumberCheckResult numberCheckFromJson(const Json& json) { return readFields<NumberCheckResult>(json); }
RunCoverage coverageFromJson(const Json& json) { return readFields<RunCoverage>(json); }
RunEstimate estimateFromJson(const Json& json) { return readFields<RunEstimate>(json); }
RunCost runCostFromJson(const Json& json) { return readFields<RunCost>(json); }

}  // namespace zindra
