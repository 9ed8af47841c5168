#pragma once
// The one description of a brain, as the UI, the bridge and the terminal name
// it, and the factory that makes any of the three brains from it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "brains/cli_brain.h"
#include "core/brain.h"
#include "core/http.h"
#include "core/json_fields.h"

namespace zindra {

enum class BrainKind { demo, openrouter, cli };

// "demo", "openrouter" or "cli", exactly. Anything else is refused with a
// ZindraError "brain_missing" that names the kinds there are: a misspelt kind
// must not quietly become a different brain.
BrainKind brainKindOf(std::string_view name);

struct BrainSetting {
  BrainKind kind = BrainKind::demo;
  std::string model = {};                        // OpenRouter model id; empty for the default
  std::string cli = {};                          // "grok", "claude" or "codex", for the CLI kind
  std::optional<std::string> apiKey = std::nullopt;  // the OpenRouter key; the caller fills in the stored one

  // The members beside the kind, which is read by its own rule (brainKindOf).
  static constexpr std::tuple fields{
      Field{"model", &BrainSetting::model},
      Field{"cli", &BrainSetting::cli},
      Field{"apiKey", &BrainSetting::apiKey},
  };
};

// What the brains need from the platform.
struct BrainServices {
  HttpClient* http = nullptr;  // for OpenRouter; must outlive the brain
  CliRunner runCli = {};       // for a CLI brain
};

// Throws ZindraError "brain_missing" when the chosen brain lacks its tool or
// its HTTP client.
std::unique_ptr<Brain> createBrain(const BrainSetting& setting, const BrainServices& services);

}  // namespace zindra
