#pragma once
// The closing lines `zindra research` prints on stderr: how many quotes were
// found in the comments and how many figures the sample supports, what the
// search and comment steps reached, and what the run cost beside its
// estimate.
#include <ostream>

#include "core/records.h"

namespace zindra {

// Lines for the members the session carries; nothing for those it lacks.
void printRunEvidence(std::ostream& out, const ResearchSession& session);

}  // namespace zindra
