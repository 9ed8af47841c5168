#pragma once
// Brains and sources named by kind, as the UI and the terminal name them,
// made with the keys from the secret store unless a form passes a key it is
// testing.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "brains/brain_factory.h"
#include "core/brain.h"
#include "core/http.h"
#include "core/country.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "core/records.h"
#include "research/run_limits.h"
#include "research/run_estimate.h"
#include "sources/open_source.h"

namespace zindra {

struct SourceSetting {
  std::string kind = "mock";  // "mock", "tikhub" or "custom"
  std::string url;            // for "custom"
  std::optional<std::string> apiKey = std::nullopt;         // typed TikHub key; else the stored one
  std::optional<std::string> authorization = std::nullopt;  // typed custom Authorization; else the stored one

  static constexpr std::tuple fields{
      Field{"kind", &SourceSetting::kind},
      Field{"url", &SourceSetting::url},
      Field{"apiKey", &SourceSetting::apiKey},
      Field{"authorization", &SourceSetting::authorization},
  };
};

// {kind, model, cli, apiKey}; a missing kind is "demo", any other kind than
// the three (a value that is no text included, null too) is refused (see
// brainKindOf).
BrainSetting brainSettingFromJson(const Json& json);
// {kind, url, apiKey, authorization}; a missing kind is "mock", any other
// kind than the three is refused (see sourceKindOf).
SourceSetting sourceSettingFromJson(const Json& json);

// A pack the seller edited, as a run's argument: none for an empty object,
// else checked (see checkedWordPack).
std::optional<WordPack> wordPackArgument(const Json& json);
// A session handed back for a report or a follow-up; one whose country is
// not MY or SG is refused as countryOrRefuse refuses, rather than shown as
// some market it never was.
ResearchSession sessionArgument(const Json& json);

// With the stored OpenRouter key unless the setting carries a typed one, and
// the CLI runner of this machine. `http` must outlive the brain. Throws
// ZindraError "brain_missing" when a CLI brain names no tool.
std::unique_ptr<Brain> makeBrain(BrainSetting setting, HttpClient& http);

// Opens the source (handshake and probe for live ones); `http` must outlive it.
OpenedSource openSourceFor(const SourceSetting& setting, HttpClient& http, Signal signal = nullptr);

struct RunSettings {
  Country country = Country::MY;
  std::string keyword;
  std::optional<WordPack> wordPack;  // absent: the brain expands the keyword
  SourceSetting source;
  BrainSetting brain;
  Signal signal = nullptr;
  ProgressFn onProgress;
  int parallel = defaultParallelCalls;  // calls in flight at once, 1..8
  std::function<void(const RunEstimate& estimate, int videos)> onEstimate = {};  // see ResearchOptions
};

// A whole research run as the window and the terminal start it: the source
// opened, the brain made, the run, each peer with its own limit of calls at
// once. The signal reaches the source's handshake
// too, and a stop there still ends in an incomplete brief with nothing
// gathered. `http` must outlive the call.
ResearchSession researchWith(const RunSettings& settings, HttpClient& http);

}  // namespace zindra
