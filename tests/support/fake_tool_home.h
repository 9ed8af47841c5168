#pragma once
// A throw-away home where fake coding-agent tools live (in .local/bin, one of
// the directories the look-up always searches), its own temporary directory
// and a plain /bin/sh login shell. The environment is put back afterwards.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace zindra::testing {

class FakeToolHome {
 public:
  FakeToolHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zindra-cli-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    base_ = pattern;
    home_ = base_ / "home";
    tmp_ = base_ / "tmp";
    std::filesystem::create_directories(home_ / ".local" / "bin");
    std::filesystem::create_directories(tmp_);
    setVariable("HOME", home_.string());
    setVariable("SHELL", "/bin/sh");
    setVariable("PATH", "/usr/bin:/bin");
    setVariable("TMPDIR", tmp_.string());
  }
  FakeToolHome(const FakeToolHome&) = delete;
  FakeToolHome& operator=(const FakeToolHome&) = delete;
  ~FakeToolHome() {
    // Newest first, so a variable set twice gets its original value back.
    while (!environment_.empty()) environment_.pop_back();
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

  void setVariable(const std::string& name, const std::string& value) {
    environment_.push_back(std::make_unique<ScopedEnv>(name, value));
  }

  static void writeScript(const std::filesystem::path& path, const std::string& body, bool executable = true) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
  }

  // A shell script named after the tool's kind, found by the look-up.
  std::filesystem::path installTool(const std::string& kind, const std::string& body, bool executable = true) {
    std::filesystem::path path = home_ / ".local" / "bin" / kind;
    writeScript(path, body, executable);
    return path;
  }

  const std::filesystem::path& base() const { return base_; }
  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& tmp() const { return tmp_; }

 private:
  std::filesystem::path base_, home_, tmp_;
  std::vector<std::unique_ptr<ScopedEnv>> environment_;
};

}  // namespace zindra::testing
