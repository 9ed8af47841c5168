/*
 * Builds the brain or the source a command asks for, in two steps. Loosely typed JSON first
 * becomes a spec with defaults filled in; the spec then becomes the configuration its factory
 * takes. Stored keys are read in the second step, and only when the spec carries none of its own.
 */
#include "bridge/engine_parts.h"

#include "brains/brain_factory.h"
#include "bridge/host_cli_brain.h"
#include "bridge/stored_keys.h"

namespace zindra {

namespace {

// A member of another type counts as missing: {"model": 5} gives the default "" and no error.
std::optional<std::string> optionalText(const Json& json, const char* key) {
  const Json& value = memberOrNull(json, key);
  if (value.is_string()) return value.get<std::string>();
  return std::nullopt;
}

}  // namespace

BrainSpec brainSpecFromJson(const Json& json) {
  BrainSpec spec;
  spec.kind = optionalText(json, "kind").value_or("demo");
  spec.model = optionalText(json, "model").value_or("");
  spec.cli = optionalText(json, "cli").value_or("");
  // Left optional so that makeBrain can tell a missing key, which means the stored one, from an
  // empty one, which is used as given.
  spec.apiKey = optionalText(json, "apiKey");
  return spec;
}

SourceSpec sourceSpecFromJson(const Json& json) {
  SourceSpec spec;
  spec.kind = optionalText(json, "kind").value_or("mock");
  spec.url = optionalText(json, "url").value_or("");
  spec.apiKey = optionalText(json, "apiKey");
  spec.authorization = optionalText(json, "authorization");
  return spec;
}

std::unique_ptr<Brain> makeBrain(const BrainSpec& spec, HttpClient& http) {
  BrainConfig config;
  if (spec.kind == "demo") {
    config.demo = true;
  } else if (spec.kind == "cli") {
    config.source = "cli";
    if (!spec.cli.empty()) config.cli = spec.cli;
    config.runCli = runCliBrainOnHost;
  } else {
    // Any other kind ends here, an unknown one included.
    config.source = "openrouter";
    config.apiKey = spec.apiKey ? *spec.apiKey : storedKey("openrouter_key");
    config.model = spec.model;
    // A bare pointer: the caller's client has to outlive the brain.
    config.http = &http;
  }
  return createBrain(config);
}

OpenedSource openSourceFor(const SourceSpec& spec, HttpClient& http) {
  SourceConfig config;
  config.kind = spec.kind;
  if (spec.kind == "tikhub") {
    config.apiKey = spec.apiKey ? *spec.apiKey : storedKey("tikhub_key");
  } else if (spec.kind != "mock") {
    config.url = spec.url;
    config.authorization = spec.authorization ? *spec.authorization : storedKey("custom_mcp_auth");
  }
  return openSource(config, http);
}

}  // namespace zindra
