#pragma once
// A throw-away home directory for tests of the host's files, so that no test
// reads or writes the developer's own data.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace zindra::testing {

// Sets (or, given nullopt, unsets) an environment variable for the life of
// the object and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = ::getenv(name_.c_str())) old_ = old;
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A fresh empty directory as HOME, with XDG_DATA_HOME unset so that the data
// directory is {home}/.local/share/Zindra. Removed with everything in it.
class TempHome {
 public:
  TempHome() : dir_(makeDirectory()), home_("HOME", dir_.string()), xdg_("XDG_DATA_HOME", std::nullopt) {}
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path dataDir() const { return dir_ / ".local" / "share" / "Zindra"; }

 private:
  static std::filesystem::path makeDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zindra-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }

  std::filesystem::path dir_;
  ScopedEnv home_;
  ScopedEnv xdg_;
};

}  // namespace zindra::testing
