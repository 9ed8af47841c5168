#pragma once
// Turns the seller's Chinese keyword into the local search terms of a run.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/brain.h"
#include "core/country.h"
#include "core/records.h"

namespace zindra {

extern const std::string wordPackPrompt;

// The most terms a pack may search. The expansion asks for a handful (one to
// three per language); each kept term costs two searches and its share of
// the run, so a pack of thousands would run for hours.
inline constexpr std::size_t maxKeptTerms = 12;

// The longest keyword a run takes, in UTF-16 units: a product or
// selling-point word fits many times over, a pasted paragraph does not.
inline constexpr std::size_t keywordMaxLength = 100;

// Refuses a keyword beyond keywordMaxLength with ZindraError
// "keyword_too_long" and a line that says how long it is.
void checkKeywordLength(std::string_view keyword);

// "国家：{countryLabel}\n中文词：{keyword}".
std::string wordPackUserMessage(const std::string& keyword, Country country);

// Asks the brain for the pack, keeping at most maxKeptTerms terms (the
// keyword first). Every failure (brain error, abort, missing or broken
// JSON) is passed on; the caller decides on the fallback.
WordPack expandWordPack(const std::string& keyword, Country country, Brain& brain, Signal signal);

// A pack handed in from outside (the seller's edit during the countdown):
// blank terms dropped; refused with ZindraError "bad_word_pack" when it
// keeps more than maxKeptTerms terms.
WordPack checkedWordPack(WordPack pack);

// The pack used when the brain could not help.
WordPack simpleWordPack(const std::string& keyword, Country country);

}  // namespace zindra
