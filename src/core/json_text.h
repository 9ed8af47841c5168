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

// The members of one object as they are written, so that a member already
// there is not written twice (writeFields' `contains`).
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  void finish() { out_ += '}'; }

  bool has(std::string_view name) const { return std::find(names_.begin(), names_.end(), name) != names_.end(); }
  // Starts a member and answers the text to write its value into.
  std::string& member(std::string_view name) {
    if (!names_.empty()) out_ += ',';
    names_.push_back(name);
    appendJsonString(out_, name);
    out_ += ':';
    return out_;
  }

 private:
  std::string& out_;
  std::vector<std::string_view> names_;
};

template <typename T>
void appendValue(std::string& out, const T& value);

template <typename NamedList>
bool hasRepeatedName(const NamedList& list) {
  if (list.size() < 2) return false;
  std::unordered_set<std::string_view> seen;
  for (const auto& entry : list) {
    if (!seen.insert(entry.first).second) return true;
  }
  return false;
}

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

// writeMember's rules, into text.
template <FieldRecord Record, typename F>
void appendMember(ObjectWriter& object, const Record& record, const F& field) {
  const auto& value = record.*field.member;
  using Member = std::remove_cvref_t<decltype(value)>;
  if (field.onlyWhenFilledIn && !filledIn(value)) return;
  if (field.laterFlag && !(record.*field.laterFlag) && !filledIn(value)) return;
  if constexpr (isOptional<Member>) {
    if (value) {
      appendValue(object.member(field.name), *value);
    } else if constexpr (fields_detail::IsOptionalRecord<Member>::value && KeepsUnknownMembers<Record>) {
      if (record.extra.contains(field.name)) appendValue(object.member(field.name), record.extra[field.name]);
    }
  } else {
    appendValue(object.member(field.name), value);
  }
}

// writeStoredMembers' rules, into text.
template <KeepsStoredMembers Record>
void appendStoredMembers(ObjectWriter& object, const Record& record, const std::vector<std::uint8_t>& order) {
  std::array<bool, fields_detail::fieldCount<Record>> written{};
  auto unknown = record.extra.begin();
  for (const std::uint8_t at : order) {
    if (at != StoredMembers::unknownMember) {
      if (at >= written.size()) continue;
      written[at] = true;
      fields_detail::visitField<Record>(at, [&](const auto& field) { appendMember(object, record, field); });
      continue;
    }
    while (unknown != record.extra.end() && fields_detail::fieldIndex<Record>(unknown.key())) ++unknown;
    if (unknown == record.extra.end()) continue;
    appendValue(object.member(unknown.key()), unknown.value());
    ++unknown;
  }
  for (std::size_t at = 0; at < written.size(); ++at) {
    if (written[at]) continue;
    fields_detail::visitField<Record>(at, [&](const auto& field) {
      if (filledIn(record.*field.member)) appendMember(object, record, field);
    });
  }
}

}  // namespace json_text_detail

template <FieldRecord Record>
void appendFieldsText(std::string& out, const Record& record) {
  json_text_detail::ObjectWriter object(out);
  bool asStored = false;
  if constexpr (KeepsStoredMembers<Record>) {
    if (record.storedMembers.order) {
      json_text_detail::appendStoredMembers(object, record, *record.storedMembers.order);
      asStored = true;
    }
  }
  if (!asStored) {
    std::apply([&](const auto&... field) { (json_text_detail::appendMember(object, record, field), ...); },
               Record::fields);
  }
  if constexpr (KeepsUnknownMembers<Record>) {
    for (auto it = record.extra.begin(); it != record.extra.end(); ++it) {
      if (!object.has(it.key())) json_text_detail::appendValue(object.member(it.key()), it.value());
    }
  }
  object.finish();
}

}  // namespace zindra
