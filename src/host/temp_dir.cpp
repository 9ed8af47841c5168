/*
 * Makes a directory under a name built from pid, clock and counter, and removes it with the
 * object. The constructor either leaves path_ naming a directory it made itself or throws, in
 * which case the destructor does not run.
 */
#include "host/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>

namespace zindra {

namespace {

std::filesystem::path temporaryRoot() {
  if (const char* dir = std::getenv("TMPDIR"); dir && *dir) return dir;
  return "/tmp";
}

long long millisSinceEpoch() {
  auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A clock set before 1970 counts as 0, which keeps a minus sign out of the name.
  return since.count() < 0 ? 0 : since.count();
}

std::atomic<unsigned long long> nextNumber{0};

}  // namespace

TempDir::TempDir() {
  std::filesystem::path root = temporaryRoot();
  std::error_code error;
  std::filesystem::create_directories(root, error);
  if (error) throw std::system_error(error);
  // A leftover of an earlier process with the same pid is stepped over.
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path candidate = root / ("zindra-brain-" + std::to_string(getpid()) + "-" +
                                              std::to_string(millisSinceEpoch()) + "-" +
                                              std::to_string(nextNumber.fetch_add(1)));
    // mkdir fails on an existing name, so success proves the directory is new.
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      path_ = candidate;
      return;
    }
    // Each retry draws a new number; after 101 taken names the EEXIST itself is thrown.
    if (errno != EEXIST || attempt >= 100) throw std::system_error(errno, std::generic_category());
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zindra
