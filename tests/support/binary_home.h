#pragma once
// A throw-away home for runs of the built binary: no XDG override, no
// reachable credential store and a plain PATH, so the developer's own data
// and keyring are never touched. Removed with everything in it.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "support/run_binary.h"

namespace zindra::testing {

class BinaryHome {
 public:
  BinaryHome() : dir_(makeDirectory()) {}
  BinaryHome(const BinaryHome&) = delete;
  BinaryHome& operator=(const BinaryHome&) = delete;
  ~BinaryHome() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path dataDir() const { return dir_ / ".local" / "share" / "Zindra"; }

  // The binary run in this home, with `moreEnv` (such as "TZ=UTC") on top.
  BinaryResult run(const std::vector<std::string>& args, const std::vector<std::string>& moreEnv = {}) const {
    std::vector<std::string> env{"HOME=" + dir_.string(), "XDG_DATA_HOME=",
                                 "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent-zindra-bus", "SHELL=/bin/sh",
                                 "PATH=/usr/bin:/bin"};
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    return runZindra(args, {}, env);
  }

 private:
  static std::filesystem::path makeDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zindra-binary-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }

  std::filesystem::path dir_;
};

}  // namespace zindra::testing
