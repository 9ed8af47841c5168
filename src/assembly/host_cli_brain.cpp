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

// The runner's texts that already speak for themselves start with "本机";
// anything else is put behind a sentence that says where it came from.
[[noreturn]] void throwCliError(const std::string& text) {
  std::string message = startsWith(text, "本机") || startsWith(text, "浏览器") ? text : "本机 CLI 调用失败。" + text;
  throw ZindraError("brain_cli", message, text);
}

std::string runOnHost(const RunCliBrainInput& input, Signal signal) {
  try {
    return runCliBrainSync(input, signal);
  } catch (const CliRunError& error) {
    throwCliError(error.what());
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
