/*
 * Lets a test write TypeScript modules into a temporary directory and run the UI's own tsc over
 * them. The constructor makes the directory, write and importPath help fill it, and check adds a
 * tsconfig.json, runs the compiler through the shell and returns its output. The destructor
 * removes the directory.
 */
#include "support/typescript_check.h"

#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zindra::testing {

namespace fs = std::filesystem;

std::vector<std::string> TypeCheck::errors() const {
  std::vector<std::string> lines;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("error TS") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TypeScriptDir::TypeScriptDir(fs::path uiDir) : uiDir_(std::move(uiDir)) {
  std::string pattern = (fs::temp_directory_path() / "zindra-ts-check-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

TypeScriptDir::~TypeScriptDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string TypeScriptDir::importPath(const std::string& uiModule) const {
  return fs::relative(uiDir_ / uiModule, dir_).string();
}

void TypeScriptDir::write(const std::string& name, const std::string& text) const {
  std::ofstream(dir_ / name) << text;
}

bool TypeScriptDir::compilerInstalled() const { return fs::exists(uiDir_ / "node_modules" / ".bin" / "tsc"); }

TypeCheck TypeScriptDir::check() const {
  // Extends the UI's options by full path but replaces `include`, so just this directory's modules
  // are named as roots.
  std::ofstream(dir_ / "tsconfig.json") << R"({"extends": ")" << (uiDir_ / "tsconfig.json").string()
                                        << R"(", "include": ["*.ts"]})";
  // The quotes keep paths with spaces whole, and 2>&1 brings stderr into the captured output.
  const std::string command = "cd '" + dir_.string() + "' && '" + (uiDir_ / "node_modules" / ".bin" / "tsc").string() +
                              "' -p tsconfig.json --pretty false 2>&1";
  TypeCheck checked;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return checked;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) checked.output.append(buffer.data(), n);
  // This is a wait status rather than an exit code: 0 still means success, but on Linux an exit
  // code of 2 reads as 512.
  checked.status = ::pclose(pipe);
  return checked;
}

}  // namespace zindra::testing
