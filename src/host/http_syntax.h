#pragma once
// The character classes HTTP/1.1 defines for methods, names and values.
#include <algorithm>
#include <string_view>

namespace zindra {

inline bool isHttpTokenChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A method or header name: one or more token characters.
inline bool isHttpToken(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return isHttpTokenChar(static_cast<unsigned char>(c)); });
}

}  // namespace zindra
