#pragma once
// How many calls a run keeps in flight at once: the seller's setting, applied
// to the data source and the model alike.
#include <string>

#include "core/peer_limit.h"

namespace zindra {

inline constexpr int defaultParallelCalls = 4;
inline constexpr int maxParallelCalls = 8;
// Each call of a local CLI brain is a whole process of a coding agent, with
// the memory and the processor time that takes; more than two at once would
// slow the machine more than it speeds the run.
inline constexpr int localCliParallelCalls = 2;

struct RunLimits {
  // `parallel` is held within 1..maxParallelCalls; a local CLI brain
  // ("cli:{kind}") gets at most localCliParallelCalls.
  RunLimits(int parallel, const std::string& brainId);

  PeerLimit source;
  PeerLimit model;
};

}  // namespace zindra
