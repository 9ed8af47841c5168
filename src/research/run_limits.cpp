/*
 * Turns one parallel setting into the source's and the model's call limits.
 */
#include "research/run_limits.h"

#include <algorithm>

#include "core/text.h"

namespace zindra {

namespace {

int held(int parallel) { return std::clamp(parallel, 1, maxParallelCalls); }

}  // namespace

// With 6 asked, a CLI brain gets source 6, model 2.
RunLimits::RunLimits(int parallel, const std::string& brainId)
    : source(held(parallel)),
      model(startsWith(brainId, "cli:") ? std::min(held(parallel), localCliParallelCalls) : held(parallel)) {}

}  // namespace zindra
