#pragma once
// Text helpers: UTF-8 in memory, every length and cut counted in UTF-16 units.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zindra {

// Replaces every ill-formed UTF-8 sequence with U+FFFD.
std::string sanitizeUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);

std::size_t utf16Length(std::string_view text);
// The first `units` UTF-16 code units; never splits a surrogate pair (the
// pair is left out whole).
std::string utf16Prefix(std::string_view text, std::size_t units);

bool isUnicodeWhiteSpace(char32_t c);
// Trims Unicode white space (line ends included) from both ends.
std::string trimWhite(std::string_view text);
// Unicode lower-casing (root locale).
std::string toLowerUnicode(std::string_view text);

bool contains(std::string_view text, std::string_view part);
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
std::string join(const auto& parts, std::string_view separator) {
  std::string out;
  bool first = true;
  for (const auto& part : parts) {
    if (!first) out += separator;
    out += part;
    first = false;
  }
  return out;
}
// The pieces between line feeds, leaving out empty ones (so runs of line
// feeds split once). The views point into `text`.
std::vector<std::string_view> nonEmptyLines(std::string_view text);
// How a refusal quotes what it was given: between Chinese quotation marks,
// cut to its first 80 UTF-16 units with "…" after a cut, so that a huge
// argument never comes back whole; ill-formed UTF-8 becomes U+FFFD.
std::string quotedInput(std::string_view text);

// Replaces the first occurrence of `from` (no-op when absent).
std::string replaceFirst(std::string_view text, std::string_view from, std::string_view to);

}  // namespace zindra
