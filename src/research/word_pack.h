#pragma once
// Turns the seller's Chinese keyword into the local search terms of a run.
#include <string>

#include "core/brain.h"
#include "core/country.h"
#include "core/records.h"

namespace zindra {

extern const std::string wordPackPrompt;

// "国家：{countryLabel}\n中文词：{keyword}".
std::string wordPackUserMessage(const std::string& keyword, Country country);

// Asks the brain for the pack. Every failure (brain error, abort, missing or
// broken JSON) is passed on; the caller decides on the fallback.
WordPack expandWordPack(const std::string& keyword, Country country, Brain& brain, Signal signal);

// The pack used when the brain could not help.
WordPack simpleWordPack(const std::string& keyword, Country country);

}  // namespace zindra
