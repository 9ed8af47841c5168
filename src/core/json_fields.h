#pragma once
// Records described once, by a table of their JSON members, from which
// writing, reading and the list of known member names all follow.
//
// A record lists its members in the order they are written:
//
//   static constexpr std::tuple fields{Field{"id", &VideoRecord::id}, ...};
//
// Writing: numbers as JavaScript writes them, an empty optional left out,
// lists and nested records through their own tables, then the members of
// `extra` (when the record keeps unknown members) that are not written yet.
// A record that keeps `storedMembers` and was read from JSON is written back
// with the members it was stored with, in their stored order.
// Reading is lenient: a member of the wrong type reads as the empty value of
// its type (not the struct's initialiser), a null optional as absent, texts
// inside a list as JavaScript's String(x); unknown members go to `extra`;
// then the record's own `afterRead` rules, if it has any.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zindra {

// A member written only when it holds something (a text or list not empty,
// an optional set): `Field{"rateLimits", &RunCoverage::rateLimits, whenFilledIn}`.
struct WhenFilledIn {};
inline constexpr WhenFilledIn whenFilledIn{};

// One JSON member: its name and the record member it holds. `laterFlag`
// marks a member that later versions added: reading clears the flag unless
// the record has at least one such member (null counts), and a record with
// the flag cleared is written without those members that are still empty, so
// an old stored record is written back as it was stored.
template <typename Record, typename Member>
struct Field {
  const char* name = nullptr;
  Member Record::*member = nullptr;
  bool Record::*laterFlag = nullptr;
  bool onlyWhenFilledIn = false;

  constexpr Field(const char* jsonName, Member Record::*held) : name(jsonName), member(held) {}
  constexpr Field(const char* jsonName, Member Record::*held, bool Record::*later)
      : name(jsonName), member(held), laterFlag(later) {}
  constexpr Field(const char* jsonName, Member Record::*held, WhenFilledIn)
      : name(jsonName), member(held), onlyWhenFilledIn(true) {}
};

// The members a record read from JSON was stored with, in their stored
// order: each by its place in the record's `fields`, `unknownMember` for the
// next of the members kept in `extra`. A record that keeps it is written
// back with those members only, in that order, and after them any member it
// has gained since (filled in); so a record stored by any earlier version,
// with fewer members, other ones or another order, is written back byte for
// byte. A record made in memory has none and writes its whole table.
struct StoredMembers {
  static constexpr std::uint8_t unknownMember = 0xff;
  std::optional<std::vector<std::uint8_t>> order;
};

template <typename T>
concept FieldRecord = requires { std::tuple_size<std::remove_cv_t<decltype(T::fields)>>::value; };

// A record that keeps the members it does not know, to write them back.
template <typename T>
concept KeepsUnknownMembers = requires(T record) { record.extra; };

// A record that is written back as it was stored (see StoredMembers).
template <typename T>
concept KeepsStoredMembers = KeepsUnknownMembers<T> && requires(T record) { record.storedMembers; };

// A record with rules of its own for what it read (counts no sample can
// have read as missing, an older member standing in for newer ones), applied
// after its members are read wherever it is read.
template <typename T>
concept HasReadRules = requires(T& record, const Json& stored) { T::afterRead(record, stored); };

namespace fields_detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<std::vector<T>> : std::true_type {};

// A list of (name, value) pairs, written as an object in its own order.
template <typename T>
struct IsNamedList : std::false_type {};
template <typename T>
struct IsNamedList<std::vector<std::pair<std::string, T>>> : std::true_type {};

}  // namespace fields_detail

template <typename T>
inline constexpr bool isOptional = fields_detail::IsOptional<T>::value;
template <typename T>
inline constexpr bool isNamedList = fields_detail::IsNamedList<T>::value;
template <typename T>
inline constexpr bool isList = fields_detail::IsList<T>::value && !isNamedList<T>;

// The names of a record's members, in their written order.
template <FieldRecord Record>
constexpr auto memberNames() {
  return std::apply([](const auto&... field) { return std::array<std::string_view, sizeof...(field)>{field.name...}; },
                    Record::fields);
}

template <FieldRecord Record>
Json writeFields(const Record& record);
template <FieldRecord Record>
Record readFields(const Json& j);

// The JSON of one member's value.
template <typename T>
Json jsonOf(const T& value) {
  if constexpr (std::is_same_v<T, double>) {
    return jsNumber(value);
  } else if constexpr (FieldRecord<T>) {
    return writeFields(value);
  } else if constexpr (isNamedList<T>) {
    Json out = Json::object();
    for (const auto& [name, item] : value) out[name] = jsonOf(item);
    return out;
  } else if constexpr (isList<T>) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(jsonOf(item));
    return out;
  } else {
    static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, int> ||
                      std::is_same_v<T, Json>,
                  "a member type the field tables do not know");
    return Json(value);
  }
}

// Whether `v` holds a value of T at all; an optional member without one is absent.
template <typename T>
bool holdsKind(const Json& v) {
  if constexpr (std::is_same_v<T, std::string>) return v.is_string();
  else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, int>) return v.is_number();
  else if constexpr (std::is_same_v<T, bool>) return v.is_boolean();
  else if constexpr (FieldRecord<T>) return v.is_object();
  else return !v.is_null();  // kept as written
}

// Reads `v` into `out`, leniently.
template <typename T>
void readInto(const Json& v, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    out = v.is_string() ? v.get<std::string>() : std::string();
  } else if constexpr (std::is_same_v<T, double>) {
    out = v.is_number() && std::isfinite(v.get<double>()) ? v.get<double>() : 0;
  } else if constexpr (std::is_same_v<T, int>) {
    // Every int a record holds is a count; beyond int's range the
    // conversion would be undefined.
    const double number = v.is_number() ? v.get<double>() : 0;
    out = isPlausibleCount(number) && number <= std::numeric_limits<int>::max() ? static_cast<int>(number) : 0;
  } else if constexpr (std::is_same_v<T, bool>) {
    out = v.is_boolean() && v.get<bool>();
  } else if constexpr (std::is_same_v<T, Json>) {
    out = v;
  } else if constexpr (isOptional<T>) {
    out.reset();
    if (holdsKind<typename T::value_type>(v)) readInto(v, out.emplace());
  } else if constexpr (FieldRecord<T>) {
    out = readFields<T>(v);
  } else if constexpr (isNamedList<T>) {
    out.clear();
    if (!v.is_object()) return;
    for (auto it = v.begin(); it != v.end(); ++it) {
      readInto(it.value(), out.emplace_back(it.key(), typename T::value_type::second_type{}).second);
    }
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    out.clear();
    if (!v.is_array()) return;
    for (const Json& item : v) out.push_back(looseText(item));
  } else {
    static_assert(isList<T>, "a member type the field tables do not know");
    out.clear();
    if (!v.is_array()) return;
    out.reserve(v.size());
    for (const Json& item : v) readInto(item, out.emplace_back());
  }
}

// Whether a value carries anything: a text or list not empty, an optional
// set. A number or a flag cannot tell, and counts as not filled in.
template <typename T>
bool filledIn(const T& value) {
  if constexpr (isOptional<T>) return value.has_value();
  else if constexpr (requires { value.empty(); }) return !value.empty();
  else return false;
}

namespace fields_detail {

template <typename T>
struct IsOptionalRecord : std::false_type {};
template <FieldRecord T>
struct IsOptionalRecord<std::optional<T>> : std::true_type {};

// Calls `visit` with the record's field at `index`.
template <FieldRecord Record, typename Visit>
void visitField(std::size_t index, Visit&& visit) {
  std::apply(
      [&](const auto&... field) {
        std::size_t at = 0;
        ((at++ == index ? visit(field) : void()), ...);
      },
      Record::fields);
}

template <FieldRecord Record>
constexpr std::size_t fieldCount = std::tuple_size_v<std::remove_cv_t<decltype(Record::fields)>>;

template <FieldRecord Record>
std::optional<std::size_t> fieldIndex(std::string_view name) {
  constexpr auto known = memberNames<Record>();
  const auto it = std::find(known.begin(), known.end(), name);
  if (it == known.end()) return std::nullopt;
  return static_cast<std::size_t>(it - known.begin());
}

// Calls `visit(name, value)` for one member as it is written, or not at all.
// A record member that could not be read (see readFields) is visited as the
// JSON it was stored as, in its place, until the record holds one of its own.
template <FieldRecord Record, typename F, typename Visit>
void visitMember(const Record& record, const F& field, Visit& visit) {
  const auto& value = record.*field.member;
  using Member = std::remove_cvref_t<decltype(value)>;
  if (field.onlyWhenFilledIn && !filledIn(value)) return;
  if (field.laterFlag && !(record.*field.laterFlag) && !filledIn(value)) return;
  if constexpr (isOptional<Member>) {
    if (value) {
      visit(std::string_view(field.name), *value);
    } else if constexpr (IsOptionalRecord<Member>::value && KeepsUnknownMembers<Record>) {
      const auto stored = record.extra.find(field.name);
      if (stored != record.extra.end()) visit(std::string_view(field.name), *stored);
    }
  } else {
    visit(std::string_view(field.name), value);
  }
}

// The members of a record read from JSON, in their stored order, then those
// it has gained since.
template <KeepsStoredMembers Record, typename Visit>
void visitStoredMembers(const Record& record, const std::vector<std::uint8_t>& order, Visit& visit) {
  std::array<bool, fieldCount<Record>> written{};
  auto unknown = record.extra.begin();
  for (const std::uint8_t at : order) {
    if (at != StoredMembers::unknownMember) {
      if (at >= written.size()) continue;
      written[at] = true;
      visitField<Record>(at, [&](const auto& field) { visitMember(record, field, visit); });
      continue;
    }
    while (unknown != record.extra.end() && fieldIndex<Record>(unknown.key())) ++unknown;
    if (unknown == record.extra.end()) continue;
    visit(std::string_view(unknown.key()), unknown.value());
    ++unknown;
  }
  for (std::size_t at = 0; at < written.size(); ++at) {
    if (written[at]) continue;
    visitField<Record>(at, [&](const auto& field) {
      if (filledIn(record.*field.member)) visitMember(record, field, visit);
    });
  }
}

}  // namespace fields_detail

// Calls `visit(name, value)` for each member a record writes, in the written
// order, each name once: `value` is the member's own value (an optional's
// content), or the JSON a member was stored as when this version keeps it
// as it was. The one place that decides what a record writes; the JSON tree
// and the compact text are both written from it.
template <FieldRecord Record, typename Visit>
void visitWrittenMembers(const Record& record, Visit&& visit) {
  // The names written so far, needed only to keep an unknown member from
  // repeating one: most records keep none.
  std::vector<std::string_view> names;
  bool keepNames = false;
  if constexpr (KeepsUnknownMembers<Record>) keepNames = !record.extra.empty();
  auto write = [&](std::string_view name, const auto& value) {
    if (keepNames) names.push_back(name);
    visit(name, value);
  };
  bool asStored = false;
  if constexpr (KeepsStoredMembers<Record>) {
    if (record.storedMembers.order) {
      fields_detail::visitStoredMembers(record, *record.storedMembers.order, write);
      asStored = true;
    }
  }
  if (!asStored) {
    std::apply([&](const auto&... field) { (fields_detail::visitMember(record, field, write), ...); },
               Record::fields);
  }
  if constexpr (KeepsUnknownMembers<Record>) {
    for (auto it = record.extra.begin(); it != record.extra.end(); ++it) {
      if (std::find(names.begin(), names.end(), it.key()) == names.end()) visit(std::string_view(it.key()), it.value());
    }
  }
}

template <FieldRecord Record>
Json writeFields(const Record& record) {
  Json j = Json::object();
  visitWrittenMembers(record, [&](std::string_view name, const auto& value) { j[name] = jsonOf(value); });
  return j;
}

// Reads a record's members from `j`. A record that keeps unknown members
// also keeps a record member stored in a shape this version cannot read (a
// list where a record belongs), so that it is written back as it was.
template <FieldRecord Record>
Record readFields(const Json& j) {
  Record record;
  auto clearLaterFlag = [&](const auto& field) {
    if (field.laterFlag) record.*field.laterFlag = false;
  };
  auto read = [&](const auto& field) {
    const Json& value = memberOrNull(j, field.name);
    auto& member = record.*field.member;
    readInto(value, member);
    if (field.laterFlag && j.is_object() && j.contains(field.name)) record.*field.laterFlag = true;
    if constexpr (fields_detail::IsOptionalRecord<std::remove_cvref_t<decltype(member)>>::value &&
                  KeepsUnknownMembers<Record>) {
      if (!member && !value.is_null()) record.extra[field.name] = value;
    }
  };
  if constexpr (KeepsUnknownMembers<Record>) record.extra = Json::object();
  std::apply([&](const auto&... field) { (clearLaterFlag(field), ...); }, Record::fields);
  std::apply([&](const auto&... field) { (read(field), ...); }, Record::fields);
  if constexpr (KeepsUnknownMembers<Record>) {
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!fields_detail::fieldIndex<Record>(it.key())) record.extra[it.key()] = it.value();
      }
    }
  }
  if constexpr (KeepsStoredMembers<Record>) {
    static_assert(fields_detail::fieldCount<Record> < StoredMembers::unknownMember);
    std::vector<std::uint8_t>& order = record.storedMembers.order.emplace();
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        const std::optional<std::size_t> at = fields_detail::fieldIndex<Record>(it.key());
        order.push_back(at ? static_cast<std::uint8_t>(*at) : StoredMembers::unknownMember);
      }
    }
  }
  if constexpr (HasReadRules<Record>) Record::afterRead(record, j);
  return record;
}

// Calls `edit` with every text `value` holds, at any depth: members, list
// items and the unknown members a record keeps (their names stay as they are).
template <typename T, typename Edit>
void forEachText(T& value, const Edit& edit) {
  if constexpr (std::is_same_v<T, std::string>) {
    edit(value);
  } else if constexpr (std::is_same_v<T, Json>) {
    if (value.is_string()) edit(value.template get_ref<std::string&>());
    else if (value.is_structured()) for (Json& item : value) forEachText(item, edit);
  } else if constexpr (isOptional<T>) {
    if (value) forEachText(*value, edit);
  } else if constexpr (FieldRecord<T>) {
    std::apply([&](const auto&... field) { (forEachText(value.*field.member, edit), ...); }, T::fields);
    if constexpr (KeepsUnknownMembers<T>) forEachText(value.extra, edit);
  } else if constexpr (isNamedList<T>) {
    for (auto& entry : value) forEachText(entry.second, edit);
  } else if constexpr (isList<T>) {
    for (auto& item : value) forEachText(item, edit);
  }
}

namespace fields_detail {

template <typename T>
void forgetStoredForm(T& value) {
  if constexpr (isOptional<T>) {
    if (value) forgetStoredForm(*value);
  } else if constexpr (FieldRecord<T>) {
    if constexpr (KeepsStoredMembers<T>) value.storedMembers = {};
    if constexpr (KeepsUnknownMembers<T>) value.extra = Json::object();
    std::apply([&](const auto&... field) { (forgetStoredForm(value.*field.member), ...); }, T::fields);
  } else if constexpr (isNamedList<T>) {
    for (auto& entry : value) forgetStoredForm(entry.second);
  } else if constexpr (isList<T>) {
    for (auto& item : value) forgetStoredForm(item);
  }
}

}  // namespace fields_detail

// The record as one made now would be written: its whole table, without
// the members only its stored copy had, at any depth.
template <FieldRecord Record>
Record asMadeNow(Record record) {
  fields_detail::forgetStoredForm(record);
  return record;
}

}  // namespace zindra
