/*
 * Pins the mapping between market codes and Country in both directions, plus the Chinese labels.
 * The optional-returning parser and the throwing variant are fed the same bad codes, so neither
 * may become laxer about case, spaces or length.
 */
#include "core/country.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/helpers.h"

namespace zindra {
namespace {

TEST(Country, OnlyTheTwoExactCodesAreMarkets) {
  EXPECT_EQ(parseCountry("MY"), Country::MY);
  EXPECT_EQ(parseCountry("SG"), Country::SG);
  for (const char* code : {"", "my", "Sg", "MYS", " MY", "TH"}) {
    EXPECT_FALSE(parseCountry(code).has_value()) << code;
    try {
      countryOrRefuse(code);
      ADD_FAILURE() << code;
    } catch (const ZindraError& error) {
      EXPECT_EQ(error.code(), "bad_country");
      EXPECT_EQ(error.message(), "国家只能是 MY（马来西亚）或 SG（新加坡），收到的是“" + std::string(code) + "”。");
    }
  }
  for (Country country : {Country::MY, Country::SG}) EXPECT_EQ(parseCountry(countryCode(country)), country);
  EXPECT_EQ(countryLabel(Country::MY), "马来西亚");
  EXPECT_EQ(countryLabel(Country::SG), "新加坡");
  // A stored record is shown, never refused.
  EXPECT_EQ(countryLabelOf("MY"), "马来西亚");
  // An unknown code falls back to the Singapore label.
  EXPECT_EQ(countryLabelOf("XX"), "新加坡");
}

}  // namespace
}  // namespace zindra
