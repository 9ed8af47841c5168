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

bool hasCli(const CliPresence& presence, const std::string& kind) {
  if (kind == "grok") return presence.grok;
  if (kind == "claude") return presence.claude;
  if (kind == "codex") return presence.codex;
  return false;
}

Json toJson(const CliPresence& presence) {
  Json out = Json::object();
  out["grok"] = presence.grok;
  out["claude"] = presence.claude;
  out["codex"] = presence.codex;
  return out;
}

}  // namespace zindra
