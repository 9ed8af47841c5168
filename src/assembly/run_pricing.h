#pragma once
// Prices for a run's cost and for the estimate before it: the OpenRouter
// model a setting names with its price per token, and the estimate for a set
// of run arguments. Nothing here runs a research.
#include <optional>
#include <string>

#include "assembly/engine_parts.h"
#include "core/http.h"
#include "core/records.h"
#include "research/run_cost.h"

namespace zindra {

// The model and a look-up of its price: the built-in list first, else the
// live catalogue with the key (typed or stored). Other brains get neither.
// `http` must outlive the look-up.
ModelPricing pricingFor(const BrainSetting& setting, HttpClient& http);

// What the brain and the source are called once made, without making them.
std::string brainIdOf(const BrainSetting& setting);
std::string sourceIdOf(const SourceSetting& setting);

// The estimate for a run with these arguments. Looks up the model's price
// (possibly one request for the catalogue); opens no source.
RunEstimate estimateFor(const BrainSetting& brain, const SourceSetting& source, const std::string& keyword,
                        const std::string& country, std::optional<WordPack> wordPack, HttpClient& http);

}  // namespace zindra
