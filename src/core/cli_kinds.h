#pragma once
// The coding-agent tools that can serve as a brain, in their fixed order, and
// which of them this machine has. Shared by the brains and the host's
// look-up, so it lives below both.
#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json.h"
#include "core/json_fields.h"

namespace zindra {

struct CliPresence {
  bool grok = false;
  bool claude = false;
  bool codex = false;

  static constexpr std::tuple fields{
      Field{"grok", &CliPresence::grok},
      Field{"claude", &CliPresence::claude},
      Field{"codex", &CliPresence::codex},
  };
};

// A file placed in the tool's working directory before it starts.
struct CliFile {
  std::string name;
  std::string contents;
  static constexpr std::tuple fields{Field{"name", &CliFile::name}, Field{"contents", &CliFile::contents}};
};

// The kinds in their fixed order.
inline constexpr std::array<const char*, 3> cliKinds = {"grok", "claude", "codex"};

// "grok", "claude" or "codex", exactly.
bool isCliKind(const std::string& kind);
// "Grok CLI", "Claude Code", "Codex"; the kind itself for anything else.
std::string cliDisplayName(const std::string& kind);

Json toJson(const CliPresence& presence);

}  // namespace zindra
