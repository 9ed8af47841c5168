/*
 * Reads a command's JSON arguments by name, checks the type of each, and throws ArgumentError with
 * the command and the full path of a faulty one. Required readers go through required, which
 * reports an absent name as missing; optional readers treat an absent name and null alike. Nested
 * objects come back as further Arguments carrying the command name and a longer prefix, so
 * decodeArguments can recurse and messages still give the path from the top.
 */
#include "bridge/arguments.h"

namespace zindra {

Arguments::Arguments(std::string command, const Json& args) : command_(std::move(command)), args_(args) {}

// Throws on every call, so readers carry on after a check without a return. With prefix
// "items[2]." and name "id" the message names `items[2].id`.
void Arguments::fail(const char* name, const std::string& problem) const {
  throw ArgumentError("命令 " + command_ + " 的参数 `" + prefix_ + name + "` 不对：" + problem + "。");
}

void Arguments::missing(const char* name, const char* expected) const {
  fail(name, std::string("缺少这个参数（应是") + expected + "）");
}

const Json& Arguments::required(const char* name, const char* expected) const {
  auto it = args_.find(name);
  // Only an absent name is missing; a null is returned like any value and then fails the caller's
  // type check.
  if (it == args_.end()) missing(name, expected);
  return *it;
}

std::string Arguments::text(const char* name) const {
  const Json& v = required(name, "文本");
  if (!v.is_string()) fail(name, "应是文本");
  return v.get<std::string>();
}

std::optional<std::string> Arguments::optionalText(const char* name) const {
  auto it = args_.find(name);
  if (it == args_.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) fail(name, "应是文本或 null");
  return it->get<std::string>();
}

std::optional<std::uint64_t> Arguments::optionalUnsigned(const char* name) const {
  auto it = args_.find(name);
  if (it == args_.end() || it->is_null()) return std::nullopt;
  // A non-negative integer may be stored as signed or unsigned, and both are taken. The unsigned
  // test comes first, so a value above the signed range is never read as signed. A float such as
  // 3.0 is refused.
  if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<std::int64_t>() >= 0)) {
    fail(name, "应是非负整数或 null");
  }
  return it->get<std::uint64_t>();
}

std::optional<int> Arguments::optionalIntegerIn(const char* name, int low, int high) const {
  auto it = args_.find(name);
  if (it == args_.end() || it->is_null()) return std::nullopt;
  // Compared as a double, a JSON integer of any size stays on its side of
  // the range.
  const bool whole = it->is_number_integer();
  const double value = whole ? it->get<double>() : 0;
  if (!whole || value < low || value > high) {
    fail(name, "应是 " + std::to_string(low) + " 到 " + std::to_string(high) + " 的整数或 null");
  }
  // The range check has passed, so the value lies between two ints and the cast loses nothing.
  return static_cast<int>(value);
}

// decodeMember passes the member's current value as the fallback, so a flag left out keeps its
// initialiser.
bool Arguments::optionalFlag(const char* name, bool fallback) const {
  auto it = args_.find(name);
  if (it == args_.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) fail(name, "应是 true、false 或 null");
  return it->get<bool>();
}

std::vector<std::string> Arguments::textList(const char* name) const {
  const Json& v = required(name, "文本列表");
  if (!v.is_array()) fail(name, "应是文本列表");
  std::vector<std::string> out;
  for (const auto& item : v) {
    // One wrong element fails the whole list, and the message names the list, not the element. An
    // empty list is fine.
    if (!item.is_string()) fail(name, "应是文本列表");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> Arguments::pairList(const char* name) const {
  const Json& v = required(name, "[名称, 值] 对的列表");
  if (!v.is_array()) fail(name, "应是 [名称, 值] 对的列表");
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& item : v) {
    // The size is tested before the elements are indexed. Pairs keep their order and repeated
    // names are kept.
    if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_string()) {
      fail(name, "应是 [名称, 值] 文本对的列表");
    }
    out.emplace_back(item[0].get<std::string>(), item[1].get<std::string>());
  }
  return out;
}

Arguments Arguments::record(const char* name) const {
  const Json& v = required(name, "对象");
  if (!v.is_object()) fail(name, "应是对象");
  Arguments nested(command_, v);
  // Prefixes add up with depth: "options." becomes "options.limits." for a record inside it.
  nested.prefix_ = prefix_ + name + ".";
  return nested;
}

const Json& Arguments::object(const char* name) const {
  const Json& v = required(name, "对象");
  if (!v.is_object()) fail(name, "应是对象");
  return v;
}

std::optional<Json> Arguments::presentObject(const char* name) const {
  auto it = args_.find(name);
  // An empty object still counts as present; only absence and null give no value.
  if (it == args_.end() || it->is_null()) return std::nullopt;
  if (!it->is_object()) fail(name, "应是对象");
  return *it;
}

std::vector<Arguments> Arguments::recordList(const char* name) const {
  const Json& v = required(name, "对象列表");
  if (!v.is_array()) fail(name, "应是对象列表");
  std::vector<Arguments> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_object()) fail(name, "应是对象列表");
    Arguments nested(command_, v[i]);
    // The index counts from 0, so a fault inside the second element of "models" is reported under
    // "models[1].".
    nested.prefix_ = prefix_ + name + "[" + std::to_string(i) + "].";
    out.push_back(std::move(nested));
  }
  return out;
}

}  // namespace zindra
