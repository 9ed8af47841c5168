#pragma once
// Decoding a command's JSON arguments into typed values. A missing required
// argument or one of the wrong type fails the command with a Chinese text that
// names the command and the argument, and the code "bad_arguments"; the
// operation is never called.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command_outcome.h"
#include "core/json.h"

namespace zindra {

class ArgumentError : public CommandFailure {
 public:
  explicit ArgumentError(const std::string& text) : CommandFailure(text, "bad_arguments") {}
};

class Arguments {
 public:
  // `args` is an object: the dispatcher refuses any other before a command
  // runs, and nested records are checked as they are read.
  Arguments(std::string command, const Json& args);

  std::string text(const char* name) const;
  // Absent or null gives none.
  std::optional<std::string> optionalText(const char* name) const;
  std::optional<std::uint64_t> optionalUnsigned(const char* name) const;
  // An integer from `low` to `high`; absent or null gives none.
  std::optional<int> optionalIntegerIn(const char* name, int low, int high) const;
  // Absent or null gives `fallback`.
  bool optionalFlag(const char* name, bool fallback) const;
  std::vector<std::string> textList(const char* name) const;
  // A list of [name, value] pairs of texts.
  std::vector<std::pair<std::string, std::string>> pairList(const char* name) const;
  // A nested record, decoded with the same rules under "name.member" naming.
  Arguments record(const char* name) const;
  std::vector<Arguments> recordList(const char* name) const;
  // A JSON object passed on whole (a session, a brain's description).
  const Json& object(const char* name) const;
  // Absent or null gives none.
  std::optional<Json> presentObject(const char* name) const;
  // Fails as a required argument that is missing fails.
  [[noreturn]] void missing(const char* name, const char* expected) const;

 private:
  const Json& required(const char* name, const char* expected) const;
  [[noreturn]] void fail(const char* name, const std::string& problem) const;

  std::string command_;
  std::string prefix_;
  Json args_;
};

}  // namespace zindra
