#pragma once
// The CLI brain's runner on the native side: a brain request becomes one run
// of the tool through the host's runner, its failures the brain's errors.
#include <string>

#include "brains/cli_brain.h"

namespace zindra {

inline constexpr std::uint64_t cliProbeTimeoutMs = 12000;

// Runs the tool with its research profile and the eight-minute limit. A fired
// signal kills the tool. Throws ZindraError "brain_cli" for a failed run and
// "brain_empty" ("本机 CLI 没有返回内容。") for a blank answer.
std::string runCliBrainOnHost(const CliBrainRequest& request);

// "--version" with a twelve-second limit; any answer, even an empty one, is
// success.
std::string probeCliOnHost(const std::string& kind, Signal signal = nullptr);

}  // namespace zindra
