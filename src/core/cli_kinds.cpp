/*
 * isCliKind follows the header's list, while the display names are spelled out here, so a kind
 * added to that list alone shows its raw name.
 */
#include "core/cli_kinds.h"

#include <algorithm>

namespace zindra {

bool isCliKind(const std::string& kind) {
  return std::find(cliKinds.begin(), cliKinds.end(), kind) != cliKinds.end();
}

std::string cliDisplayName(const std::string& kind) {
  if (kind == "grok") return "Grok CLI";
  if (kind == "claude") return "Claude Code";
  if (kind == "codex") return "Codex";
  return kind;
}

Json toJson(const CliPresence& presence) { return writeFields(presence); }

}  // namespace zindra
