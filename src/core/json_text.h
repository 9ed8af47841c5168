#pragma once
// A record's compact JSON text written straight from its member table,
// without building the JSON tree first: the same bytes as
// compactJson(writeFields(record)), at a fraction of the cost. A stored
// session is megabytes of comments, and writing it is on the way from a
// run's end to its place in the history.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "core/json.h"
#include "core/json_fields.h"

namespace zindra {

template <FieldRecord Record>
void appendFieldsText(std::string& out, const Record& record);

template <FieldRecord Record>
std::string compactJsonOf(const Record& record) {
  std::string out;
  appendFieldsText(out, record);
  return out;
}

namespace json_text_detail {

template <typename NamedList>
bool hasRepeatedName(const NamedList& list) {
  if (list.size() < 2) return false;
  std::unordered_set<std::string_view> seen;
  for (const auto& entry : list) {
    if (!seen.insert(entry.first).second) return true;
  }
  return false;
}

// Writes `{"name":value,...}` from calls to the returned member's start.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  void finish() { out_ += '}'; }
  // Starts a member and answers the text to write its value into.
  std::string& member(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    appendJsonString(out_, name);
    out_ += ':';
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

template <typename T>
void appendValue(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, double>) {
    appendJsNumber(out, value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    appendJsonString(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, int>) {
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  } else if constexpr (std::is_same_v<T, Json>) {
    out += compactJson(value);
  } else if constexpr (FieldRecord<T>) {
    appendFieldsText(out, value);
  } else if constexpr (isNamedList<T>) {
    // A name given twice is one member in the tree, where the last value
    // takes the first place: rare enough to leave to the tree.
    if (hasRepeatedName(value)) {
      out += compactJson(jsonOf(value));
      return;
    }
    ObjectWriter object(out);
    for (const auto& [name, item] : value) appendValue(object.member(name), item);
    object.finish();
  } else {
    static_assert(isList<T>, "a member type the field tables do not know");
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += ',';
      first = false;
      appendValue(out, item);
    }
    out += ']';
  }
}

}  // namespace json_text_detail

template <FieldRecord Record>
void appendFieldsText(std::string& out, const Record& record) {
  json_text_detail::ObjectWriter object(out);
  visitWrittenMembers(record, [&](std::string_view name, const auto& value) {
    json_text_detail::appendValue(object.member(name), value);
  });
  object.finish();
}

}  // namespace zindra
