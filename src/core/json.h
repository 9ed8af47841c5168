#pragma once
// JSON as the rest of the product writes it: ordered members, numbers the way
// JavaScript prints them, invalid UTF-8 never fatal.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace zindra {

using Json = nlohmann::ordered_json;

// Deepest nesting a document read from outside may have; deeper ones are
// refused as a parse error instead of exhausting the stack later on.
inline constexpr int maxJsonDepth = 512;

// A number as JavaScript would hold it: integral values become integers so
// that they print as 412000, not 412000.0.
Json jsNumber(double value);

// A number as JavaScript's String(x) writes it: 412000, 0.4, NaN, Infinity.
std::string jsNumberText(double value);

// Two-space indentation, one space after colons, non-ASCII as is.
std::string prettyJson(const Json& value);
// No white space between tokens, non-ASCII as is.
std::string compactJson(const Json& value);
// Parts of that text, appended to `out`: a text as a JSON string, and a
// number as jsNumber(value) is written (core/json_text.h builds on these).
void appendJsonString(std::string& out, std::string_view text);
void appendJsNumber(std::string& out, double value);

// Parses outside text: invalid UTF-8 is replaced with U+FFFD first, as is an
// escaped surrogate that is not half of a pair ("\ud83d" alone), and
// nesting deeper than maxJsonDepth throws nlohmann::json::parse_error.
Json parseJson(std::string_view text);

// Readers for members of outside JSON, treating a member of the wrong type
// as absent.
bool isPresent(const Json& object, const char* key);  // exists and is not null
std::string textOr(const Json& object, const char* key, std::string_view fallback = {});
double numberOr(const Json& object, const char* key, double fallback = 0);

// The most any count can be: the most watched videos have a few billion
// plays. Counts, sizes, times and prices read from outside (servers, stored
// files, model answers) that are negative, not finite or beyond this are a
// placeholder or a fault, and read as missing.
inline constexpr double maxPlausibleCount = 1e12;
bool isPlausibleCount(double value);
// A count already read that no sample can have becomes missing: 0, or absent.
void keepPlausible(double& count);
void keepPlausible(std::optional<double>& count);
// A member's number when it is a plausible count, else `fallback`.
double countOr(const Json& object, const char* key, double fallback = 0);
std::optional<double> optionalCount(const Json& object, const char* key);
// The same for counts held as int: also `fallback` beyond int's range.
int intCountOr(const Json& object, const char* key, int fallback = 0);
// Converts like JavaScript's Number(x), with NaN mapped to `nanValue`.
double looseNumber(const Json& value, double nanValue = 0);
// Text of a value as JavaScript's String(x) would give it (null gives "").
std::string looseText(const Json& value);
const Json& memberOrNull(const Json& object, const char* key);

}  // namespace zindra
