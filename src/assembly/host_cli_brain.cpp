#include "assembly/host_cli_brain.h"

#include "core/errors.h"
#include "core/text.h"
#include "host/cli_runner.h"

namespace zindra {

namespace {

RunCliBrainInput inputOf(const std::string& kind, const CliProfile& profile, std::uint64_t timeoutMs) {
  return RunCliBrainInput{.kind = kind,
                          .args = profile.args,
                          .files = profile.files,
                          .stdinText = profile.stdinText,
                          .outputFile = profile.outputFile,
                          .timeoutMs = timeoutMs};
}

// A failure of the tool itself is worded whole; one that stopped the run
// being set up is put behind a sentence that says where it came from.
[[noreturn]] void throwCliError(const CliRunError& error) {
  const std::string text = error.what();
  const bool worded = error.stage() == CliRunError::Stage::tool;
  throw ZindraError("brain_cli", worded ? text : "本机 CLI 调用失败。" + text, text);
}

std::string runOnHost(const RunCliBrainInput& input, Signal signal) {
  try {
    return runCliBrainSync(input, signal);
  } catch (const CliRunError& error) {
    throwCliError(error);
  }
}

}  // namespace

std::string runCliBrainOnHost(const CliBrainRequest& request) {
  CliProfile profile = cliProfile(request.kind, request.system, request.user);
  std::string answer = runOnHost(inputOf(request.kind, profile, defaultCliTimeoutMs), request.signal);
  if (trimWhite(answer).empty()) throw ZindraError("brain_empty", "本机 CLI 没有返回内容。");
  return answer;
}

std::string probeCliOnHost(const std::string& kind, Signal signal) {
  return runOnHost(inputOf(kind, versionProbeProfile(), cliProbeTimeoutMs), signal);
}

}  // namespace zindra
