#pragma once
// A command's arguments as a record with a member table (core/json_fields.h),
// decoded strictly before the command runs: every member is read through
// Arguments in the table's order, so the first faulty one fails the command
// with its Chinese text and "bad_arguments". The member's type chooses the
// check, and the same type names the member's TypeScript type for the UI:
//
//   std::string                      required text
//   std::optional<std::string>       text or null, may be left out
//   std::optional<std::uint64_t>     a whole number of 0 or more, or null
//   IntegerIn<low, high>             a whole number in the range, or null
//   bool                             true or false, or null for its initialiser
//   std::vector<std::string>         a list of texts
//   NamePairs                        a list of [name, value] text pairs
//   a record with `fields`           an object decoded by its own table
//   std::vector<record>              a list of such objects
//   Named<"Type">                    text the UI types as "Type"
//   WholeObject<"Type">              an object passed on whole, typed "Type"
//   OptionalObject<"Type">           the same, or null, or left out
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bridge/arguments.h"
#include "core/json_fields.h"

namespace zindra {

// A type's name in the UI's TypeScript, as a template argument.
template <std::size_t N>
struct TsName {
  char text[N];
  constexpr TsName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <TsName Type>
struct Named {
  std::string value;
};

template <TsName Type>
struct WholeObject {
  Json value = Json::object();
};

template <TsName Type>
struct OptionalObject {
  std::optional<Json> value;
  // Left out or null reads as the empty object.
  Json orEmpty() const { return value.value_or(Json::object()); }
};

template <int Low, int High>
struct IntegerIn {
  std::optional<int> value;
};

using NamePairs = std::vector<std::pair<std::string, std::string>>;

// An argument record names its TypeScript type when it is nested in another.
template <typename T>
concept NamedArgumentRecord = FieldRecord<T> && requires {
  T::typeName;
};

template <FieldRecord Record>
Record decodeArguments(const Arguments& args);

namespace argument_detail {

template <typename T>
struct IsNamed : std::false_type {};
template <TsName Type>
struct IsNamed<Named<Type>> : std::true_type {};
template <typename T>
struct IsWhole : std::false_type {};
template <TsName Type>
struct IsWhole<WholeObject<Type>> : std::true_type {};
template <typename T>
struct IsOptionalObject : std::false_type {};
template <TsName Type>
struct IsOptionalObject<OptionalObject<Type>> : std::true_type {};
template <typename T>
struct IsIntegerIn : std::false_type {};
template <int Low, int High>
struct IsIntegerIn<IntegerIn<Low, High>> : std::true_type {
  static constexpr int low = Low;
  static constexpr int high = High;
};
template <typename T>
struct IsRecordList : std::false_type {};
template <FieldRecord T>
struct IsRecordList<std::vector<T>> : std::true_type {};

}  // namespace argument_detail

template <typename T>
void decodeMember(const Arguments& args, const char* name, T& out) {
  using namespace argument_detail;
  if constexpr (std::is_same_v<T, std::string>) {
    out = args.text(name);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    out = args.optionalText(name);
  } else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
    out = args.optionalUnsigned(name);
  } else if constexpr (IsIntegerIn<T>::value) {
    out.value = args.optionalIntegerIn(name, IsIntegerIn<T>::low, IsIntegerIn<T>::high);
  } else if constexpr (std::is_same_v<T, bool>) {
    out = args.optionalFlag(name, out);
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    out = args.textList(name);
  } else if constexpr (std::is_same_v<T, NamePairs>) {
    out = args.pairList(name);
  } else if constexpr (IsNamed<T>::value) {
    out.value = args.text(name);
  } else if constexpr (IsWhole<T>::value) {
    out.value = args.object(name);
  } else if constexpr (IsOptionalObject<T>::value) {
    out.value = args.presentObject(name);
  } else if constexpr (FieldRecord<T>) {
    out = decodeArguments<T>(args.record(name));
  } else {
    static_assert(IsRecordList<T>::value, "an argument type the command records do not know");
    out.clear();
    for (const Arguments& item : args.recordList(name)) {
      out.push_back(decodeArguments<typename T::value_type>(item));
    }
  }
}

template <FieldRecord Record>
Record decodeArguments(const Arguments& args) {
  Record record;
  std::apply([&](const auto&... field) { (decodeMember(args, field.name, record.*field.member), ...); },
             Record::fields);
  return record;
}

// A command without arguments; whatever it is sent is ignored.
struct NoArguments {
  static constexpr std::tuple<> fields{};
};

}  // namespace zindra
