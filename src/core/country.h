#pragma once
// The two markets. Every place that takes a country from outside (the bridge,
// the terminal) parses it here and refuses anything else, so the engine never
// has to guess what an unknown code means.
#include <optional>
#include <string>
#include <string_view>

namespace zindra {

enum class Country { MY, SG };

// "MY" or "SG", exactly; anything else gives none.
std::optional<Country> parseCountry(std::string_view code);
// Like parseCountry, but refuses anything else with the error the user reads
// (a ZindraError "bad_country").
Country countryOrRefuse(std::string_view code);
// "MY" or "SG": the code records and sources carry.
std::string countryCode(Country country);
// "马来西亚" or "新加坡".
std::string countryLabel(Country country);

}  // namespace zindra
