#pragma once
// Makes any of the three brains from one description.
#include <memory>
#include <optional>
#include <string>

#include "brains/cli_brain.h"
#include "core/brain.h"
#include "core/http.h"

namespace zindra {

struct BrainConfig {
  bool demo = false;
  std::string source;              // "cli" or "openrouter"
  std::optional<std::string> cli;  // a CLI kind, for "cli"
  CliRunner runCli;                // for "cli"
  std::optional<std::string> apiKey;
  std::optional<std::string> model;
  HttpClient* http = nullptr;  // for OpenRouter; must outlive the brain
};

// Demo when `demo` is set; a CLI brain for source "cli"; otherwise an
// OpenRouter brain. Throws ZindraError "brain_missing" when the chosen brain
// lacks its tool or its HTTP client.
std::unique_ptr<Brain> createBrain(const BrainConfig& config);

}  // namespace zindra
