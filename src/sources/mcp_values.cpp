#include "sources/mcp_values.h"

#include <charconv>
#include <cmath>

#include "core/text.h"

namespace zindra {

namespace {

const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

const Json& nullValue() {
  static const Json null;
  return null;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits with at most one dot and at least one digit, then an optional
// exponent: what a decimal number looks like once its sign is taken off.
// from_chars alone would also take "inf" and "nan".
bool looksDecimal(std::string_view text) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == text.size();
}

double decimalOf(const std::string& raw) {
  std::string text = trimWhite(raw);
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (!looksDecimal(body)) return 0;
  double value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (error != std::errc() || end != body.data() + body.size()) return 0;
  return negative ? -value : value;
}

}  // namespace

const Json& asObject(const Json& value) {
  return value.is_object() || value.is_array() ? value : emptyObject();
}

namespace {

double numberOf(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return decimalOf(value.get<std::string>());
  return 0;
}

}  // namespace

double asTimeStamp(const Json& value) {
  const double stamp = numberOf(value);
  return std::isfinite(stamp) && stamp >= 0 ? stamp : 0;
}

double asCount(const Json& value) {
  const double count = numberOf(value);
  // Records print counts as JavaScript numbers; an infinite one would come
  // out as null and spoil every sum it takes part in. A negative count or
  // one beyond any real video's is a server's placeholder or fault, and is
  // taken as missing rather than shown as, say, minus three billion.
  return isPlausibleCount(count) ? count : 0;
}

std::string asText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  // Integers keep every digit (ids beyond 2^53 are common); only real
  // fractions go through the JavaScript-style number text.
  if (value.is_number_float()) return jsNumberText(value.get<double>());
  return compactJson(value);
}

const Json& firstPresent(const Json& object, std::initializer_list<const char*> keys) {
  if (!object.is_object()) return nullValue();
  for (const char* key : keys) {
    auto it = object.find(key);
    if (it != object.end() && !it->is_null()) return *it;
  }
  return nullValue();
}

bool truth(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) {
    double number = value.get<double>();
    return number != 0 && !std::isnan(number);
  }
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  return true;
}

}  // namespace zindra
