#pragma once
// What the benchmarks that time whole processes share: a command line built
// for the shell, and the figures read back from `/usr/bin/time -v`'s report.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace zindra::bench {

// One shell word, whatever the text holds.
inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of one "name: value" line of the report (name is a pattern);
// "?" when it is not there.
inline std::string field(const std::string& report, const std::string& name) {
  std::smatch match;
  if (std::regex_search(report, match, std::regex(name + R"(: *([^\n]+))"))) return match[1];
  return "?";
}

}  // namespace zindra::bench
