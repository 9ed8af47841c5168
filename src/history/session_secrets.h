#pragma once
// A session carries the texts of the failures it met on the way (the gaps in
// its brief, coverage errors, cost notes), and a server's failure text can
// echo the key it was sent. They are masked before the session is kept.
#include <string>
#include <vector>

#include "core/records.h"

namespace zindra {

// Masks `secrets` and bearer tokens (redactSecrets) in the brief's gaps and
// Markdown (the thread's first message too) and in every text of the
// coverage and the cost.
void redactSessionSecrets(ResearchSession& session, const std::vector<std::string>& secrets);

}  // namespace zindra
