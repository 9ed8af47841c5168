#include "core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <unicode/utf8.h>

#include "core/text.h"

namespace zindra {

namespace {

constexpr std::uint64_t inEachByte(unsigned char byte) { return 0x0101010101010101u * byte; }

// Whether any of eight bytes of a text needs a look of its own: one that is
// not ASCII (checked as UTF-8), a control character, a quote or a backslash
// (escaped). Most of a comment in Malay or English passes eight at a time.
bool needsALook(std::uint64_t eight) {
  constexpr std::uint64_t high = inEachByte(0x80);
  const auto hasZeroByte = [](std::uint64_t x) { return (x - inEachByte(0x01)) & ~x & high; };
  const std::uint64_t belowSpace = (eight - inEachByte(0x20)) & ~eight & high;
  return ((eight & high) | belowSpace | hasZeroByte(eight ^ inEachByte('"')) | hasZeroByte(eight ^ inEachByte('\\'))) != 0;
}

// Integral values within the range a double holds exactly print as integers.
bool printsAsInteger(double value) {
  return std::isfinite(value) && std::trunc(value) == value && std::fabs(value) <= 9007199254740992.0;
}

}  // namespace

Json jsNumber(double value) {
  if (printsAsInteger(value)) return Json(static_cast<std::int64_t>(value));
  return Json(value);
}

void appendJsNumber(std::string& out, double value) {
  if (!printsAsInteger(value)) {
    out += compactJson(Json(value));
    return;
  }
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value)).ptr);
}

void appendJsonString(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out += '"';
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t plainFrom = 0;
  std::size_t i = 0;
  while (i < size) {
    std::uint64_t eight = 0;
    if (i + sizeof eight <= size && (std::memcpy(&eight, bytes + i, sizeof eight), !needsALook(eight))) {
      i += sizeof eight;
      continue;
    }
    // This block, byte by byte (a character may end past it).
    for (const std::size_t end = std::min(size, i + sizeof eight); i < end;) {
      const std::uint8_t byte = bytes[i];
      if (byte >= 0x80) {
        // A small window keeps ICU's int32 offsets safe on texts beyond 2 GiB.
        const auto window = static_cast<std::int32_t>(std::min<std::size_t>(size - i, 4));
        std::int32_t length = 0;
        UChar32 c;
        U8_NEXT(bytes + i, length, window, c);
        if (c < 0) {
          // What the tree's writer makes of invalid UTF-8 (U+FFFD in its
          // place) is left to it.
          out.resize(start);
          out += compactJson(Json(std::string(text)));
          return;
        }
        i += static_cast<std::size_t>(length);
        continue;
      }
      if (byte >= 0x20 && byte != '"' && byte != '\\') {
        ++i;
        continue;
      }
      out.append(text, plainFrom, i - plainFrom);
      switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: {
          static constexpr char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[byte >> 4];
          out += hex[byte & 0xf];
        }
      }
      plainFrom = ++i;
    }
  }
  out.append(text, plainFrom, size - plainFrom);
  out += '"';
}

std::string jsNumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return compactJson(jsNumber(value));
}

std::string prettyJson(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string compactJson(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// The deepest nesting of brackets outside strings. The parser itself is
// iterative, but deep values are costly to walk and print later, so they are
// refused before parsing; a plain scan is much cheaper than a parser callback.
bool nestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape at `at`, or -1.
int escapedUnit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    int digit = hexValue(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// `text` with every escaped surrogate that is not half of a pair written as
// the escaped replacement character, as an ill-formed UTF-8 byte becomes
// U+FFFD. A JavaScript string cut in the middle of an emoji serialises so.
std::string withPairedSurrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    const int unit = escapedUnit(text, i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      // Any other escape, copied whole so that "\\u…" stays an escaped backslash.
      out += text[i];
      if (i + 1 < text.size()) out += text[++i];
      continue;
    }
    const int next = unit <= 0xDBFF ? escapedUnit(text, i + 6) : -1;
    if (next >= 0xDC00 && next <= 0xDFFF) {
      out.append(text.substr(i, 12));
      i += 11;
    } else {
      out += "\\ufffd";
      i += 5;
    }
  }
  return out;
}

}  // namespace

Json parseJson(std::string_view text) {
  if (nestsDeeperThan(text, maxJsonDepth)) {
    throw Json::parse_error::create(113, 0, "JSON nested deeper than " + std::to_string(maxJsonDepth) + " levels",
                                    nullptr);
  }
  const std::string sanitized = isValidUtf8(text) ? std::string() : sanitizeUtf8(text);
  const std::string_view valid = sanitized.empty() ? text : std::string_view(sanitized);
  try {
    return Json::parse(valid);
  } catch (const Json::parse_error&) {
    // Only a text with an escape can hold a lone surrogate; a second pass
    // is spent on nothing else.
    if (valid.find("\\u") == std::string_view::npos) throw;
    return Json::parse(withPairedSurrogates(valid));
  }
}

bool isPresent(const Json& object, const char* key) {
  if (!object.is_object()) return false;
  auto it = object.find(key);
  return it != object.end() && !it->is_null();
}

const Json& memberOrNull(const Json& object, const char* key) {
  static const Json null;
  if (!object.is_object()) return null;
  auto it = object.find(key);
  return it == object.end() ? null : *it;
}

std::string textOr(const Json& object, const char* key, std::string_view fallback) {
  const Json& v = memberOrNull(object, key);
  return v.is_string() ? v.get<std::string>() : std::string(fallback);
}

double numberOr(const Json& object, const char* key, double fallback) {
  const Json& v = memberOrNull(object, key);
  return v.is_number() ? v.get<double>() : fallback;
}

bool isPlausibleCount(double value) { return std::isfinite(value) && value >= 0 && value <= maxPlausibleCount; }

void keepPlausible(double& count) {
  if (!isPlausibleCount(count)) count = 0;
}

void keepPlausible(std::optional<double>& count) {
  if (count && !isPlausibleCount(*count)) count.reset();
}

std::optional<double> optionalCount(const Json& object, const char* key) {
  const Json& v = memberOrNull(object, key);
  if (!v.is_number()) return std::nullopt;
  const double value = v.get<double>();
  return isPlausibleCount(value) ? std::optional<double>(value) : std::nullopt;
}

double countOr(const Json& object, const char* key, double fallback) {
  return optionalCount(object, key).value_or(fallback);
}

int intCountOr(const Json& object, const char* key, int fallback) {
  const std::optional<double> value = optionalCount(object, key);
  if (!value || *value > std::numeric_limits<int>::max()) return fallback;
  return static_cast<int>(*value);
}

namespace {

// JavaScript's StringToNumber: trimmed decimal, hex/octal/binary literals,
// Infinity; anything else is NaN.
double stringToNumber(const std::string& raw) {
  std::string s = trimWhite(raw);
  if (s.empty()) return 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X' || s[1] == 'o' || s[1] == 'O' || s[1] == 'b' ||
                                      s[1] == 'B')) {
    int base = (s[1] == 'x' || s[1] == 'X') ? 16 : (s[1] == 'o' || s[1] == 'O') ? 8 : 2;
    double result = 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
      int digit;
      char c = s[i];
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return std::numeric_limits<double>::quiet_NaN();
      if (digit >= base) return std::numeric_limits<double>::quiet_NaN();
      result = result * base + digit;
    }
    return result;
  }
  std::string_view body = s;
  bool negative = false;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body == "Infinity") return negative ? -INFINITY : INFINITY;
  // Only digits, one dot and an exponent are allowed; from_chars would accept
  // "inf" and "nan", which JavaScript does not.
  for (char c : body) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) {
      return std::numeric_limits<double>::quiet_NaN();
    }
  }
  if (body.empty() || body == ".") return std::numeric_limits<double>::quiet_NaN();
  std::string text(body);
  if (text[0] == '.') text.insert(text.begin(), '0');
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::numeric_limits<double>::quiet_NaN();
  if (ec == std::errc::result_out_of_range) value = INFINITY;
  return negative ? -value : value;
}

}  // namespace

double looseNumber(const Json& value, double nanValue) {
  double result;
  if (value.is_number()) result = value.get<double>();
  else if (value.is_boolean()) result = value.get<bool>() ? 1 : 0;
  else if (value.is_null()) result = 0;
  else if (value.is_string()) result = stringToNumber(value.get<std::string>());
  else if (value.is_array() && value.empty()) result = 0;
  else if (value.is_array() && value.size() == 1 && !value[0].is_array() && !value[0].is_object()) {
    result = looseNumber(value[0], std::numeric_limits<double>::quiet_NaN());
  } else {
    result = std::numeric_limits<double>::quiet_NaN();
  }
  return std::isnan(result) ? nanValue : result;
}

std::string looseText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  if (value.is_number()) return jsNumberText(value.get<double>());
  if (value.is_object()) return "[object Object]";
  if (value.is_array()) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i) out += ',';
      out += looseText(value[i]);
    }
    return out;
  }
  return compactJson(value);
}

}  // namespace zindra
