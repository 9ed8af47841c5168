/*
 * Converts between country codes and the enum; parseCountry matches exactly, so "my" is turned
 * away, and countryOrRefuse builds its refusal on that same match.
 */
#include "core/country.h"

#include "core/errors.h"
#include "core/text.h"

namespace zindra {

std::optional<Country> parseCountry(std::string_view code) {
  if (code == "MY") return Country::MY;
  if (code == "SG") return Country::SG;
  return std::nullopt;
}

Country countryOrRefuse(std::string_view code) {
  if (auto country = parseCountry(code)) return *country;
  throw ZindraError("bad_country", "国家只能是 MY（马来西亚）或 SG（新加坡），收到的是" + quotedInput(code) + "。");
}

// Whatever is not MY comes out as "SG", here and in countryLabel.
std::string countryCode(Country country) { return country == Country::MY ? "MY" : "SG"; }

std::string countryLabel(Country country) { return country == Country::MY ? "马来西亚" : "新加坡"; }

}  // namespace zindra
