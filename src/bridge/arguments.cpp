#include "bridge/arguments.h"

namespace zindra {

Arguments::Arguments(std::string command, const Json& args) : command_(std::move(command)), args_(args) {
  if (!args_.is_object()) {
    throw ArgumentError("invalid arguments for command " + command_ + ": expected a JSON object");
  }
}

void Arguments::fail(const char* name, const std::string& problem) const {
  throw ArgumentError("invalid argument `" + prefix_ + name + "` for command " + command_ + ": " + problem);
}

const Json& Arguments::required(const char* name, const char* expected) const {
  auto it = args_.find(name);
  if (it == args_.end()) fail(name, std::string("missing required argument (") + expected + ")");
  return *it;
}

std::string Arguments::text(const char* name) const {
  const Json& v = required(name, "a text");
  if (!v.is_string()) fail(name, "expected a text");
  return v.get<std::string>();
}

std::optional<std::string> Arguments::optionalText(const char* name) const {
  auto it = args_.find(name);
  if (it == args_.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) fail(name, "expected a text or null");
  return it->get<std::string>();
}

std::optional<std::uint64_t> Arguments::optionalUnsigned(const char* name) const {
  auto it = args_.find(name);
  if (it == args_.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<std::int64_t>() >= 0)) {
    fail(name, "expected an unsigned integer or null");
  }
  return it->get<std::uint64_t>();
}

std::vector<std::string> Arguments::textList(const char* name) const {
  const Json& v = required(name, "a list of texts");
  if (!v.is_array()) fail(name, "expected a list of texts");
  std::vector<std::string> out;
  for (const auto& item : v) {
    if (!item.is_string()) fail(name, "expected a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> Arguments::pairList(const char* name) const {
  const Json& v = required(name, "a list of [name, value] pairs");
  if (!v.is_array()) fail(name, "expected a list of [name, value] pairs");
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& item : v) {
    if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_string()) {
      fail(name, "expected a list of [name, value] pairs of texts");
    }
    out.emplace_back(item[0].get<std::string>(), item[1].get<std::string>());
  }
  return out;
}

Arguments Arguments::record(const char* name) const {
  const Json& v = required(name, "an object");
  if (!v.is_object()) fail(name, "expected an object");
  Arguments nested(command_, v);
  nested.prefix_ = prefix_ + name + ".";
  return nested;
}

const Json& Arguments::object(const char* name) const {
  const Json& v = required(name, "an object");
  if (!v.is_object()) fail(name, "expected an object");
  return v;
}

Json Arguments::optionalObject(const char* name) const {
  auto it = args_.find(name);
  if (it == args_.end() || it->is_null()) return Json::object();
  if (!it->is_object()) fail(name, "expected an object");
  return *it;
}

std::vector<Arguments> Arguments::recordList(const char* name) const {
  const Json& v = required(name, "a list of objects");
  if (!v.is_array()) fail(name, "expected a list of objects");
  std::vector<Arguments> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_object()) fail(name, "expected a list of objects");
    Arguments nested(command_, v[i]);
    nested.prefix_ = prefix_ + name + "[" + std::to_string(i) + "].";
    out.push_back(std::move(nested));
  }
  return out;
}

}  // namespace zindra
