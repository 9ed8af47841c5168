/*
 * Settles which brain a run uses from the requested kind, the preferred tool and the tools found
 * on this machine. The readiness check runs the same resolution first, so it judges the brain that
 * would really be chosen, not the one asked for.
 */
#include "brains/brain_choice.h"

#include "core/text.h"

namespace zindra {

std::vector<std::string> presentClis(const CliPresence& presence) {
  std::vector<std::string> kinds;
  for (const char* kind : cliKinds) {
    if (hasCli(presence, kind)) kinds.emplace_back(kind);
  }
  return kinds;
}

std::optional<std::string> firstPresentCli(const CliPresence& presence) {
  std::vector<std::string> kinds = presentClis(presence);
  if (kinds.empty()) return std::nullopt;
  return kinds.front();
}

std::string cliPresenceText(const CliPresence& presence) {
  std::vector<std::string> labels;
  for (const std::string& kind : presentClis(presence)) labels.push_back(cliDisplayName(kind));
  if (labels.empty()) return "本机没有检测到 Grok / Claude Code / Codex。可以用 OpenRouter。";
  return "检测到 " + join(labels, "、") + "。默认用本机 CLI，也可以改走 OpenRouter。";
}

BrainChoice resolveBrainChoice(const std::string& brainKind, const std::optional<std::string>& preferredCli,
                               const CliPresence& presence) {
  if (brainKind == "openrouter") return BrainChoice{"openrouter", std::nullopt};
  // A preferred tool counts only while present. With codex preferred but only grok and claude
  // found, the fallback below picks grok, the first in order.
  if (preferredCli && hasCli(presence, *preferredCli)) return BrainChoice{"cli", preferredCli};
  // Any kind but "openrouter" ends up here as "cli"; the tool stays empty when none is found.
  return BrainChoice{"cli", firstPresentCli(presence)};
}

bool isBrainReady(const std::string& brainKind, const std::optional<std::string>& preferredCli,
                  const CliPresence& presence, const std::string& openRouterKey) {
  BrainChoice choice = resolveBrainChoice(brainKind, preferredCli, presence);
  // OpenRouter needs a key that is more than white space; the key itself is not tried.
  if (choice.brainKind == "openrouter") return !trimWhite(openRouterKey).empty();
  return choice.cli.has_value();
}

}  // namespace zindra
