/*
 * Turns brain and source settings into the ids and the token price that cost figures are built
 * from. The price is a deferred look-up: pricingFor only packages it, and a request for the
 * catalogue can happen only when it is called. estimateFor calls it at once and passes the result,
 * if there is one, to the estimate.
 */
#include "assembly/run_pricing.h"

#include "assembly/stored_keys.h"
#include "brains/model_catalog.h"
#include "brains/openrouter_brain.h"
#include "core/text.h"

namespace zindra {

namespace {

std::optional<TokenPrice> priceIn(const std::vector<ModelEntry>& models, const std::string& id) {
  for (const ModelEntry& entry : models) {
    if (entry.id == id) return TokenPrice{entry.promptPerToken, entry.completionPerToken};
  }
  return std::nullopt;
}

}  // namespace

std::string brainIdOf(const BrainSetting& setting) {
  if (setting.kind == BrainKind::demo) return "demo";
  if (setting.kind == BrainKind::cli) return "cli:" + setting.cli;
  return "openrouter";
}

std::string sourceIdOf(const SourceSetting& setting) {
  // Any kind other than these two is reported as "custom", without being checked here.
  if (setting.kind == "mock" || setting.kind == "tikhub") return setting.kind;
  return "custom";
}

ModelPricing pricingFor(const BrainSetting& setting, HttpClient& http) {
  // The empty result has no price function, so callers must test it before calling, as estimateFor
  // does.
  if (brainIdOf(setting) != "openrouter") return {};
  std::string model = trimWhite(setting.model);
  if (model.empty()) model = defaultModelId;
  ModelPricing pricing;
  pricing.model = model;
  // The model and typed key are copied, but the client is held by reference, so it must still
  // exist when the look-up runs.
  pricing.price = [model, typedKey = setting.apiKey, &http]() -> std::optional<TokenPrice> {
    if (auto builtIn = priceIn(builtInModels(), model)) return builtIn;
    const std::string key = typedKey ? *typedKey : storedKey("openrouter_key");
    // A blank key ends the look-up before any request is made. A typed key, even a blank one,
    // keeps the stored one from being used.
    if (trimWhite(key).empty()) return std::nullopt;
    try {
      return priceIn(fetchModelCatalog(key, http, model, nullptr), model);
    } catch (const std::exception&) {
      return std::nullopt;  // no price: the cost reads as unknown
    }
  };
  return pricing;
}

RunEstimate estimateFor(const BrainSetting& brain, const SourceSetting& source, const std::string& keyword,
                        const std::string& country, std::optional<WordPack> wordPack, HttpClient& http) {
  EstimateInput input;
  input.brainId = brainIdOf(brain);
  input.sourceId = sourceIdOf(source);
  input.keyword = keyword;
  input.country = country;
  input.wordPack = std::move(wordPack);
  ModelPricing pricing = pricingFor(brain, http);
  if (pricing.price) input.price = pricing.price();
  return estimateRun(input);
}

}  // namespace zindra
