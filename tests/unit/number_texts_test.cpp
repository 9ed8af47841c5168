// Counts and like rates against the table the interface's tests read too, so
// the brief and the report write every number the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/helpers.h"
#include "core/json.h"
#include "report/report_model.h"

using namespace zindra;

namespace {

Json numberTextTable() {
  const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "number_texts.json";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return parseJson(text.str());
}

}  // namespace

TEST(NumberTexts, FormatCountMatchesTheSharedTable) {
  const Json table = numberTextTable();
  ASSERT_FALSE(table["formatCount"].empty());
  for (const Json& c : table["formatCount"]) {
    EXPECT_EQ(formatCount(c["value"]), c["text"].get<std::string>()) << c.dump();
  }
}

TEST(NumberTexts, FormatRateMatchesTheSharedTable) {
  const Json table = numberTextTable();
  ASSERT_FALSE(table["formatRate"].empty());
  for (const Json& c : table["formatRate"]) {
    const double rate = c["value"].is_number() ? c["value"].get<double>() : std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(formatRate(rate), c["text"].get<std::string>()) << c.dump();
  }
}
