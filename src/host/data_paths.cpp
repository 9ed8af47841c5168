/*
 * Works out the data directory from the environment, with the user database as fallback for the
 * home and the working directory as last resort.
 */
#include "host/data_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zindra {

std::optional<std::filesystem::path> homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  // sysconf answers -1 when it states no limit; 16384 bytes are then used.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry also returns 0, so `found` is checked too; `pw_dir` points into `buffer`.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

std::filesystem::path dataRoot() {
  // XDG asks that a relative XDG_DATA_HOME be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return std::filesystem::path(xdg) / "Zindra";
  }
  if (auto home = homeDirectory()) return *home / ".local" / "share" / "Zindra";
  return std::filesystem::path(".") / "Zindra";
}

}  // namespace zindra
