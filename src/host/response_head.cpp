/*
 * Builds the status and header fields of the latest answer from lines that must come in the order
 * received. A status line starts the collection afresh, the empty line closes the head and decides
 * whether the answer is final, and other lines outside a head are dropped.
 */
#include "host/response_head.h"

#include <algorithm>

#include "host/http_syntax.h"

namespace zindra {

namespace {

bool isVisibleAscii(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    // Where char is signed, bytes from 0x80 up would compare as negative numbers.
    auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= ' ' && c <= '~');
  });
}

std::string_view trimSpaceAndTab(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "HTTP/1.1 200 OK", "HTTP/2 404": the three-digit code, or 0.
int parseStatus(std::string_view line) {
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  std::string_view rest = line.substr(space + 1);
  if (rest.size() < 3) return 0;
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    // "404" builds up as 4, 40, 404; what follows the third digit is not looked at.
    code = code * 10 + (rest[i] - '0');
  }
  return code;
}

}  // namespace

void ResponseHead::addLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  if (line.starts_with("HTTP/")) {
    status_ = parseStatus(line);
    // Fields of an earlier interim answer or redirect must not mix with those of the new one.
    groups_.clear();
    inHead_ = true;
    complete_ = false;
    hasLocation_ = false;
    return;
  }
  if (!inHead_) return;  // trailers after the body
  if (line.empty()) {
    inHead_ = false;
    // A status line that did not parse left 0, which counts as interim too, so complete() stays
    // false. A 304 without Location is final.
    bool interim = status_ < 200;
    bool redirected = status_ >= 300 && status_ < 400 && hasLocation_;
    complete_ = !interim && !redirected;
    return;
  }
  // Folded continuation lines are obsolete; nothing sends them to us.
  if (line.front() == ' ' || line.front() == '\t') return;

  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return;
  std::string_view rawName = line.substr(0, colon);
  if (!isHttpToken(rawName)) return;
  std::string name(rawName);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::string_view value = trimSpaceAndTab(line.substr(colon + 1));
  if (name == "location") hasLocation_ = true;

  // The linear search keeps first-seen order: fields a, b, a come out as a, a, b.
  auto group = std::find_if(groups_.begin(), groups_.end(), [&](const auto& g) { return g.first == name; });
  if (group == groups_.end()) {
    groups_.emplace_back(name, std::vector<std::string>{});
    group = std::prev(groups_.end());
  }
  // An unfit value still takes its place as an empty text, so the number of occurrences stays
  // right.
  group->second.push_back(isVisibleAscii(value) ? std::string(value) : std::string());
}

HeaderList ResponseHead::headers() const {
  HeaderList out;
  for (const auto& [name, values] : groups_) {
    for (const auto& value : values) out.emplace_back(name, value);
  }
  return out;
}

std::string ResponseHead::first(std::string_view name) const {
  for (const auto& [groupName, values] : groups_) {
    if (groupName == name && !values.empty()) return values.front();
  }
  return {};
}

}  // namespace zindra
