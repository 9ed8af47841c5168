#include "host/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "host/file_store_error.h"

namespace zindra {

namespace fs = std::filesystem;

namespace {

// ".NAME.tmp-": what the pending file's name starts with. Cut so that a name
// near the system's length limit still leaves room for the suffix.
// Appended piece by piece: GCC 12 at -O2 misreads "." + name + ".tmp-" as an
// overlapping copy and warns.
std::string pendingPrefix(const fs::path& target) {
  std::string prefix(1, '.');
  prefix.append(target.filename().string(), 0, 200);
  prefix.append(".tmp-");
  return prefix;
}

// The half-written file beside the target. Until committed, leaving scope
// closes and removes it, so a failed write leaves nothing behind.
class PendingFile {
 public:
  explicit PendingFile(const fs::path& target, FileAccess access) {
    const mode_t mode = access == FileAccess::ownerOnly ? 0600 : 0666;
    const std::string stem = pendingPrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = target.parent_path() / (stem + uniqueSuffix());
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0) break;
      if (errno != EEXIST) throwOsError(errno);
    }
    if (fd_ < 0) throwOsError(EEXIST);
    // The umask may only take bits away; owner-only files must still be
    // readable and writable by their owner.
    if (access == FileAccess::ownerOnly && ::fchmod(fd_, 0600) != 0) {
      int error = errno;
      ::close(fd_);
      ::unlink(path_.c_str());
      throwOsError(error);
    }
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }

  void writeAll(std::string_view contents) {
    while (!contents.empty()) {
      // Linux writes at most about 2 GiB per call.
      ssize_t written = ::write(fd_, contents.data(), std::min<std::size_t>(contents.size(), 1u << 30));
      if (written < 0) {
        if (errno == EINTR) continue;
        throwOsError(errno);
      }
      contents.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Flushes the data to disk before the rename makes it visible, so that a
  // power loss cannot leave the new name on an empty file.
  void commitAs(const fs::path& target) {
    if (::fsync(fd_) != 0) throwOsError(errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throwOsError(errno);
    if (::rename(path_.c_str(), target.c_str()) != 0) throwOsError(errno);
    committed_ = true;
  }

 private:
  // "PID-COUNTER-TICKS": the writer's process comes first, so that a later
  // save can tell a file whose writer is gone.
  static std::string uniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(ticks % 1000000);
  }

  fs::path path_;
  int fd_ = -1;
  bool committed_ = false;
};

// Follows symbolic links at the last component, so that a link the user
// keeps in place of the file stays a link.
fs::path followLinks(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return path;
    fs::path target = fs::read_symlink(path, error);
    if (error) return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// Makes the rename itself durable. Some file systems cannot sync a
// directory; the new content is in place either way, so that is no failure.
void syncDirectory(const fs::path& directory) {
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The writer's process id when `name` is a pending file of `prefix`'s target
// as PendingFile names them.
std::optional<pid_t> pendingFileWriter(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::vector<std::string> parts{""};
  for (char c : name.substr(prefix.size())) {
    if (c == '-') {
      parts.emplace_back();
    } else if (c >= '0' && c <= '9' && parts.back().size() < 18) {
      parts.back() += c;
    } else {
      return std::nullopt;
    }
  }
  if (parts.size() != 3 || parts[0].empty() || parts[1].empty() || parts[2].empty()) return std::nullopt;
  long long pid = std::stoll(parts[0]);
  if (pid <= 0 || pid > INT32_MAX) return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool processIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Saves that were cut short (a kill, a crash, a power loss) leave their
// pending file behind, and an archive's can be large. One is taken for
// abandoned when it has not changed for a while and its writer is gone; a
// writer that is still there, in another program or on another thread, is
// never disturbed unless its file has sat untouched for a whole day (its
// pid may since have been given to some other process).
void removeAbandonedPendingFiles(const fs::path& target) {
  constexpr std::time_t quietSeconds = 10 * 60;
  constexpr std::time_t forgottenSeconds = 24 * 3600;
  const fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string prefix = pendingPrefix(target);
  DIR* listing = ::opendir(directory.c_str());
  if (!listing) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    std::optional<pid_t> writer = pendingFileWriter(name, prefix);
    if (!writer) continue;
    struct stat status{};
    if (::fstatat(::dirfd(listing), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
      continue;
    }
    const std::time_t age = now - status.st_mtime;
    const bool ownWriter = *writer == ::getpid();
    if ((age > quietSeconds && !ownWriter && processIsGone(*writer)) || age > forgottenSeconds) {
      ::unlinkat(::dirfd(listing), name.c_str(), 0);
    }
  }
  ::closedir(listing);
}

// A folder on the way that is a link to nowhere would otherwise be reported
// as "File exists", which points the user nowhere near the cause.
[[noreturn]] void throwDanglingLink(const fs::path& link) {
  std::error_code error;
  fs::path target = fs::read_symlink(link, error);
  throw FileStoreError(link.string() + " 是指向 " + target.string() + " 的链接，但那个位置不存在");
}

// What stands at `path` when it is something other than a regular file.
const char* nonRegularKind(const fs::path& path) {
  struct stat status{};
  if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return nullptr;
  if (S_ISDIR(status.st_mode)) return "文件夹";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "设备";
  if (S_ISFIFO(status.st_mode)) return "管道";
  if (S_ISSOCK(status.st_mode)) return "套接字";
  return "特殊文件";
}

void writeInPlaceOf(const fs::path& path, std::string_view contents, FileAccess access) {
  const fs::path target = followLinks(path);
  // A rename would put a plain file where a device, a pipe or a socket was
  // (as root even in /dev): what is there is not a file to replace.
  if (const char* kind = nonRegularKind(target)) {
    throw FileStoreError(std::string("那里是") + kind + "，不是普通文件；没有改动它");
  }
  createDirectories(target.parent_path());
  removeAbandonedPendingFiles(target);
  PendingFile pending(target, access);
  pending.writeAll(contents);
  pending.commitAs(target);
  syncDirectory(target.parent_path());
}

}  // namespace

void createDirectories(const fs::path& directory) {
  if (directory.empty()) return;
  if (::mkdir(directory.c_str(), 0777) == 0) return;
  int error = errno;
  if (error == ENOENT) {
    fs::path parent = directory.parent_path();
    if (!parent.empty() && parent != directory) {
      createDirectories(parent);
      if (::mkdir(directory.c_str(), 0777) == 0) return;
      error = errno;
    }
  }
  struct stat status{};
  if (::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;
  if (error == EEXIST && ::lstat(directory.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    throwDanglingLink(directory);
  }
  throwOsError(error);
}

void writeFileAtomically(const fs::path& path, std::string_view contents, FileAccess access) {
  try {
    writeInPlaceOf(path, contents, access);
  } catch (const FileStoreError& failure) {
    throw FileStoreError("没法写入 " + path.string() + "（" + failure.what() + "）");
  }
}

}  // namespace zindra
