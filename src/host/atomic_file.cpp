#include "host/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

#include "host/file_store_error.h"

namespace zindra {

namespace fs = std::filesystem;

namespace {

// The half-written file beside the target. Until committed, leaving scope
// closes and removes it, so a failed write leaves nothing behind.
class PendingFile {
 public:
  explicit PendingFile(const fs::path& target, FileAccess access) {
    const mode_t mode = access == FileAccess::ownerOnly ? 0600 : 0666;
    // Cut so that a name near the system's length limit still leaves room.
    std::string stem = ".";
    stem += target.filename().string().substr(0, 200);
    stem += ".tmp-";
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
  throwOsError(error);
}

void writeFileAtomically(const fs::path& path, std::string_view contents, FileAccess access) {
  const fs::path target = followLinks(path);
  createDirectories(target.parent_path());
  PendingFile pending(target, access);
  pending.writeAll(contents);
  pending.commitAs(target);
  syncDirectory(target.parent_path());
}

}  // namespace zindra
