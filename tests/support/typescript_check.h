#pragma once
// Native JSON held against the UI's TypeScript types: modules written into a
// throw-away directory and checked by the UI's own compiler with its own
// options (the UI's packages must be installed).
#include <filesystem>
#include <string>
#include <vector>

namespace zindra::testing {

struct TypeCheck {
  int status = -1;
  std::string output;
  // The lines of the compiler's errors.
  std::vector<std::string> errors() const;
};

class TypeScriptDir {
 public:
  explicit TypeScriptDir(std::filesystem::path uiDir);
  ~TypeScriptDir();
  TypeScriptDir(const TypeScriptDir&) = delete;
  TypeScriptDir& operator=(const TypeScriptDir&) = delete;

  // The path of a UI module (such as "src/model/records") as this
  // directory's modules import it.
  std::string importPath(const std::string& uiModule) const;
  void write(const std::string& name, const std::string& text) const;
  bool compilerInstalled() const;
  // tsc over every module written.
  TypeCheck check() const;

 private:
  std::filesystem::path uiDir_;
  std::filesystem::path dir_;
};

}  // namespace zindra::testing
