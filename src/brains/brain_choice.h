#pragma once
// Which brain a run gets: the small rules the run controller and the setup
// and settings forms share.
#include <optional>
#include <string>
#include <vector>

#include "core/cli_kinds.h"

namespace zindra {

// The kinds whose flag is set, in the order grok, claude, codex.
std::vector<std::string> presentClis(const CliPresence& presence);
std::optional<std::string> firstPresentCli(const CliPresence& presence);
// The sentence the forms show about the tools found.
std::string cliPresenceText(const CliPresence& presence);

struct BrainChoice {
  std::string brainKind;           // "openrouter" or "cli"
  std::optional<std::string> cli;  // for "cli": the tool, or none when no tool resolves
};

BrainChoice resolveBrainChoice(const std::string& brainKind, const std::optional<std::string>& preferredCli,
                               const CliPresence& presence);
bool isBrainReady(const std::string& brainKind, const std::optional<std::string>& preferredCli,
                  const CliPresence& presence, const std::string& openRouterKey);

}  // namespace zindra
