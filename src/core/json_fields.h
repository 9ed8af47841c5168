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
// Reading is lenient: a member of the wrong type reads as the empty value of
// its type (not the struct's initialiser), a null optional as absent, texts
// inside a list as JavaScript's String(x); unknown members go to `extra`.
#include <algorithm>
#include <array>
#include <cmath>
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
};
// Spelled out for compilers that do not yet deduce an aggregate's arguments
// (the fuzzing build's clang).
template <typename Record, typename Member>
Field(const char*, Member Record::*) -> Field<Record, Member>;
template <typename Record, typename Member>
Field(const char*, Member Record::*, bool Record::*) -> Field<Record, Member>;

template <typename T>
concept FieldRecord = requires { std::tuple_size<std::remove_cv_t<decltype(T::fields)>>::value; };

// A record that keeps the members it does not know, to write them back.
template <typename T>
concept KeepsUnknownMembers = requires(T record) { record.extra; };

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

// Whether a value carries anything; a later member is written back only then.
template <typename T>
bool filledIn(const T& value) {
  if constexpr (requires { value.empty(); }) return !value.empty();
  else if constexpr (isOptional<T>) return value.has_value();
  else return true;
}

template <FieldRecord Record>
Json writeFields(const Record& record) {
  Json j = Json::object();
  auto write = [&](const auto& field) {
    const auto& value = record.*field.member;
    if (field.laterFlag && !(record.*field.laterFlag) && !filledIn(value)) return;
    if constexpr (isOptional<std::remove_cvref_t<decltype(value)>>) {
      if (value) j[field.name] = jsonOf(*value);
    } else {
      j[field.name] = jsonOf(value);
    }
  };
  std::apply([&](const auto&... field) { (write(field), ...); }, Record::fields);
  if constexpr (KeepsUnknownMembers<Record>) {
    for (auto it = record.extra.begin(); it != record.extra.end(); ++it) {
      if (!j.contains(it.key())) j[it.key()] = it.value();
    }
  }
  return j;
}

template <FieldRecord Record>
Record readFields(const Json& j) {
  Record record;
  auto clearLaterFlag = [&](const auto& field) {
    if (field.laterFlag) record.*field.laterFlag = false;
  };
  auto read = [&](const auto& field) {
    readInto(memberOrNull(j, field.name), record.*field.member);
    if (field.laterFlag && j.is_object() && j.contains(field.name)) record.*field.laterFlag = true;
  };
  std::apply([&](const auto&... field) { (clearLaterFlag(field), ...); }, Record::fields);
  std::apply([&](const auto&... field) { (read(field), ...); }, Record::fields);
  if constexpr (KeepsUnknownMembers<Record>) {
    record.extra = Json::object();
    if (j.is_object()) {
      constexpr auto known = memberNames<Record>();
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find(known.begin(), known.end(), it.key()) == known.end()) record.extra[it.key()] = it.value();
      }
    }
  }
  return record;
}

}  // namespace zindra
