#include "assembly/engine_parts.h"

#include "assembly/run_pricing.h"

#include "assembly/host_cli_brain.h"
#include "assembly/stored_keys.h"
#include "core/errors.h"
#include "core/secret_redaction.h"
#include "history/session_secrets.h"
#include "research/run.h"
#include "research/word_pack.h"

namespace zindra {

namespace {

// The settings with the stored keys filled in where none was typed, read
// once as the run starts: the source, the brain and the price look-up are
// handed these values, and the same values (all three stored keys, and the
// typed ones) are what the run's failures must not carry.
RunSettings withStoredKeys(RunSettings settings, std::vector<std::string>& secrets) {
  const std::pair<const char*, std::optional<std::string>*> takers[] = {
      {"openrouter_key", &settings.brain.apiKey},
      {"tikhub_key", &settings.source.apiKey},
      {"custom_mcp_auth", &settings.source.authorization},
  };
  for (const KeySlot& slot : keySlots()) {
    std::string value = storedKey(slot.secret);
    for (const auto& [secretName, key] : takers) {
      if (std::string_view(secretName) == slot.secret && !*key) *key = value;
    }
    if (!value.empty()) secrets.push_back(std::move(value));
  }
  return settings;
}

// What a run records of its failures (the gaps, what each search term met)
// is shown and stored with the session, and a server may have echoed a key
// into it: the stored keys and the keys this run was handed are masked.
void maskKeysInRecordedFailures(ResearchSession& session, const RunSettings& settings,
                                std::vector<std::string> secrets) {
  for (const auto& handed : {settings.brain.apiKey, settings.source.apiKey, settings.source.authorization}) {
    if (handed && !handed->empty()) secrets.push_back(*handed);
  }
  redactSessionSecrets(session, secrets);
}

// The "kind" of a brain or source as a text: absent gives `fallback`; any
// other value that is not a text is quoted as JSON, for the refusal.
std::string kindText(const Json& json, const char* fallback) {
  if (!json.contains("kind")) return fallback;
  const Json& kind = json.at("kind");
  return kind.is_string() ? kind.get<std::string>() : compactJson(kind);
}

}  // namespace

BrainSetting brainSettingFromJson(const Json& json) {
  BrainSetting setting = readFields<BrainSetting>(json);
  setting.kind = brainKindOf(kindText(json, "demo"));
  return setting;
}

SourceSetting sourceSettingFromJson(const Json& json) {
  SourceSetting setting = readFields<SourceSetting>(json);
  setting.kind = sourceKindOf(kindText(json, "mock"));
  return setting;
}

std::optional<WordPack> wordPackArgument(const Json& json) {
  if (json.empty()) return std::nullopt;
  return checkedWordPack(wordPackFromJson(json));
}

ResearchSession sessionArgument(const Json& json) {
  ResearchSession session = sessionFromJson(json);
  countryOrRefuse(session.country);
  return session;
}

std::unique_ptr<Brain> makeBrain(BrainSetting setting, HttpClient& http) {
  if (setting.kind == BrainKind::openrouter && !setting.apiKey) setting.apiKey = storedKey("openrouter_key");
  return createBrain(setting, BrainServices{.http = &http, .runCli = runCliBrainOnHost});
}

OpenedSource openSourceFor(const SourceSetting& setting, HttpClient& http, Signal signal) {
  SourceConfig config;
  config.kind = setting.kind;
  if (setting.kind == "tikhub") {
    config.apiKey = setting.apiKey ? *setting.apiKey : storedKey("tikhub_key");
  } else if (setting.kind != "mock") {
    config.url = setting.url;
    config.authorization = setting.authorization ? *setting.authorization : storedKey("custom_mcp_auth");
  }
  return openSource(config, http, signal);
}

ResearchSession researchWith(const RunSettings& given, HttpClient& http) {
  // Nothing is left to look up at the run's end, which the window waits on.
  std::vector<std::string> storedSecrets;
  const RunSettings settings = withStoredKeys(given, storedSecrets);
  RunLimits limits(settings.parallel, brainIdOf(settings.brain));
  PeerHttpClient sourceHttp(http, limits.source);
  PeerHttpClient modelHttp(http, limits.model);
  OpenedSource opened;
  try {
    opened = openSourceFor(settings.source, sourceHttp, settings.signal);
  } catch (const AbortError&) {
    WordPack pack = settings.wordPack ? *settings.wordPack : simpleWordPack(settings.keyword, settings.country);
    return briefWithoutVideos(countryCode(settings.country), settings.keyword, pack, {"连接数据源时停止", "还没搜到视频"},
                              settings.source.kind);
  }
  auto brain = makeBrain(settings.brain, modelHttp);
  ResearchSession session = runResearch(ResearchOptions{
      .country = settings.country,
      .keyword = settings.keyword,
      .wordPack = settings.wordPack,
      .source = *opened.source,
      .brain = *brain,
      .signal = settings.signal,
      .onProgress = settings.onProgress,
      .pricing = pricingFor(settings.brain, http),
      .limits = &limits,
      .onEstimate = settings.onEstimate,
  });
  maskKeysInRecordedFailures(session, settings, std::move(storedSecrets));
  return session;
}

}  // namespace zindra
