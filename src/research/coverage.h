#pragma once
// What the data-gathering steps of a run actually reached (RunCoverage, in
// core/evidence_records.h) in words: per search term and window the videos
// found, per sampled video how far its comments were paged and why paging
// stopped, and the videos left without comments. A sample that came back
// partial says so here instead of passing for whole.
#include <string>

#include "core/evidence_records.h"

namespace zindra {

// Chinese labels for the report and the terminal.
std::string termOutcomeLabel(const std::string& outcome);
std::string stopReasonLabel(const std::string& reason);

// One line: terms searched and what they found, comments pulled against
// those the videos state, pages, why paging stopped, videos left pending,
// and any peer that rate-limited the run.
// Without a label: the terminal says "覆盖：", the report has a heading.
std::string coverageSummary(const RunCoverage& coverage);

}  // namespace zindra
