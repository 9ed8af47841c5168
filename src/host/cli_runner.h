#pragma once
// One call of a coding-agent tool as the research brain: a throw-away working
// directory, the prompt files, the arguments, the standard input, a time
// limit, and the outcome as the answer text or a short Chinese error.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/cancel.h"
#include "core/http.h"
#include "host/cli_lookup.h"

namespace zindra {

struct RunCliBrainInput {
  std::string kind;
  std::vector<std::string> args;
  std::vector<CliFile> files;
  std::optional<std::string> stdinText;
  std::optional<std::string> outputFile;
  std::optional<std::uint64_t> timeoutMs;
  static constexpr std::tuple fields{Field{"kind", &RunCliBrainInput::kind},
                                     Field{"args", &RunCliBrainInput::args},
                                     Field{"files", &RunCliBrainInput::files},
                                     Field{"stdin", &RunCliBrainInput::stdinText},
                                     Field{"outputFile", &RunCliBrainInput::outputFile},
                                     Field{"timeoutMs", &RunCliBrainInput::timeoutMs}};
};

inline constexpr std::uint64_t defaultCliTimeoutMs = 480000;

// The most a tool's standard output, standard error or answer file may
// bring, the same bound as an HTTP answer's: a real answer is a few
// megabytes at most, and a tool gone wrong must not fill memory.
inline constexpr std::size_t cliOutputLimit = defaultBodyLimit;

// A failed run; what() is the message for the user. A failure of the tool
// itself is worded whole; one that stopped the run being set up (a working
// directory, a prompt file, the tool's start) says only what went wrong, for
// the caller to say where.
class CliRunError : public std::runtime_error {
 public:
  enum class Stage { tool, setup };
  explicit CliRunError(const std::string& text, Stage stage = Stage::tool) : std::runtime_error(text), stage_(stage) {}
  Stage stage() const { return stage_; }

 private:
  Stage stage_;
};

// Blocks for the whole run. Answers the tool's answer; throws CliRunError, or
// AbortError when `signal` fires. However the run ends, the tool is ended
// with everything it started (its group, and what left the group).
std::string runCliBrainSync(const RunCliBrainInput& input, Signal signal = nullptr);

// The name when it is a plain, non-empty file name of ASCII letters, digits,
// ".", "-" and "_" without ".."; else throws CliRunError.
const std::string& safeFileName(const std::string& name);

// Trimmed; beyond 400 characters (Unicode scalar values) cut to 400 and "…".
std::string clip(const std::string& text);

}  // namespace zindra
