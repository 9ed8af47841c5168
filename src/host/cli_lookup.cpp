/*
 * Finds command-line tools by running helper programs and checking the paths they print. A look-up
 * asks the login shell first, then `which` under a rebuilt PATH, then probes the fixed
 * directories, and stops at the first regular file. A helper that cannot start, times out or exits
 * with an error yields an empty optional, so the next source gets its turn. Nothing is cached:
 * each look-up starts its helpers again.
 */
#include "host/cli_lookup.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/text.h"
#include "host/child_process.h"
#include "host/data_paths.h"
#include "host/process_watchdog.h"

namespace zindra {

namespace {

// A login shell whose start-up files wait for something must not hold up the
// look-up for ever.
constexpr std::uint64_t lookupLimitMs = 15000;

// Standard output of a program that exited with status 0, or none.
std::optional<std::string> successfulOutput(const std::string& program, std::vector<std::string> args,
                                            std::optional<std::string> pathValue = std::nullopt) {
  try {
    SpawnRequest request;
    request.program = program;
    request.args = std::move(args);
    request.pathValue = std::move(pathValue);
    request.captureStderr = false;
    ChildProcess child(request);
    ProcessWatchdog watchdog(child, lookupLimitMs);
    // Reading comes before the wait, since a child blocked on a full pipe would never exit. The
    // callback ends the reading once the watchdog has fired, even if a process outside the group
    // still holds the pipe open.
    StreamExchange streams = exchangeStreams(child.takePipes(), {}, [&] { return watchdog.fired(); });
    int status = child.wait();
    watchdog.finish();
    if (streams.outputErrno != 0 || watchdog.timedOut() || !exitedWithSuccess(status)) return std::nullopt;
    return sanitizeUtf8(streams.output);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

bool isRegularFile(const std::string& path) {
  // With the error_code overload a missing or unreadable path counts as false instead of throwing;
  // symbolic links are followed.
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

// Shells may answer `command -v` with an alias or a function name; only an
// absolute path to a file counts.
std::optional<std::string> acceptedPath(const std::optional<std::string>& output) {
  if (!output) return std::nullopt;
  std::string path = trimWhite(*output);
  if (path.empty() || path.front() != '/' || !isRegularFile(path)) return std::nullopt;
  return path;
}

std::optional<std::string> userDatabaseShell() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no figure, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_shell &&
      found->pw_shell[0] == '/') {
    // Copied out because pw_shell points into `buffer`, which ends with this call.
    return std::string(found->pw_shell);
  }
  return std::nullopt;
}

}  // namespace

std::string loginShell() {
  if (const char* shell = std::getenv("SHELL"); shell && shell[0] == '/') return shell;
  return userDatabaseShell().value_or("/bin/sh");
}

std::vector<std::string> extraBinDirs() {
  std::vector<std::string> dirs = {"/usr/local/bin", "/usr/bin"};
  if (auto home = homeDirectory()) {
    for (const char* under : {".local/bin", ".cargo/bin", "bin", ".volta/bin", ".claude/bin", ".codex/bin"}) {
      dirs.push_back((*home / under).string());
    }
  }
  return dirs;
}

std::string augmentedPath() {
  std::vector<std::string> dirs = extraBinDirs();
  std::string userPath;
  std::optional<std::string> shellPath = successfulOutput(loginShell(), {"-lc", "printenv PATH"});
  if (shellPath && !trimWhite(*shellPath).empty()) {
    userPath = trimWhite(*shellPath);
  } else if (const char* own = std::getenv("PATH")) {
    userPath = own;
  }
  std::size_t start = 0;
  // For "/a::/b" the pieces are "/a", an empty one that is skipped, and "/b"; the end is then 6,
  // so start becomes 7 and the loop stops.
  while (start <= userPath.size()) {
    std::size_t end = std::min(userPath.find(':', start), userPath.size());
    std::string piece = userPath.substr(start, end - start);
    if (!piece.empty() && std::find(dirs.begin(), dirs.end(), piece) == dirs.end()) dirs.push_back(piece);
    start = end + 1;
  }
  return join(dirs, ":");
}

std::optional<std::string> resolveBin(const std::string& kind) {
  // Must come first: `kind` is pasted into a shell command line below.
  if (!isCliKind(kind)) return std::nullopt;
  if (auto path = acceptedPath(successfulOutput(loginShell(), {"-lc", "command -v " + kind}))) return path;
  if (auto path = acceptedPath(successfulOutput("/usr/bin/which", {kind}, augmentedPath()))) return path;
  for (const std::string& dir : extraBinDirs()) {
    std::string candidate = dir + "/" + kind;
    if (isRegularFile(candidate)) return candidate;
  }
  return std::nullopt;
}

// The look-ups run one after another, and a tool that is not found costs up to three helper runs,
// two of them login shells.
CliPresence detectClis() {
  return CliPresence{resolveBin("grok").has_value(), resolveBin("claude").has_value(),
                     resolveBin("codex").has_value()};
}

}  // namespace zindra
