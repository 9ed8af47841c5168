#pragma once
// A coding-agent tool the user already has (Grok CLI, Claude Code, Codex) as
// the research brain: how each is called, and the brain that wraps one run.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/brain.h"
#include "core/cli_kinds.h"

namespace zindra {

inline constexpr const char* cliSystemLine =
    "You are Zindra's research brain. Follow 【系统要求】 exactly. Output only the answer body.";

// How one run of a tool is made.
struct CliProfile {
  std::vector<std::string> args;  // passed exactly; an empty text stays an argument
  std::vector<CliFile> files;
  std::optional<std::string> stdinText;
  std::optional<std::string> outputFile;
};

struct CliBrainRequest {
  std::string kind;
  std::string system;
  std::string user;
  Signal signal = nullptr;
};

// Runs the tool for one request and answers its text; throws on failure.
using CliRunner = std::function<std::string(const CliBrainRequest&)>;

// The one prompt a tool receives.
std::string frameCliPrompt(const std::string& system, const std::string& user);
// The research profile; any kind other than "claude" and "grok" gets Codex's.
CliProfile cliProfile(const std::string& kind, const std::string& system, const std::string& user);
CliProfile versionProbeProfile();

class CliBrain : public Brain {
 public:
  CliBrain(std::string kind, CliRunner run);
  std::string id() const override { return "cli:" + kind_; }
  // Throws AbortError when `signal` has already fired, ZindraError
  // "brain_empty" for a blank answer; the runner's failures pass through.
  std::string complete(const std::string& system, const std::string& user, Signal signal) override;

 private:
  std::string kind_;
  CliRunner run_;
};

}  // namespace zindra
