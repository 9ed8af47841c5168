#include "host/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/atomic_file.h"
#include "host/os_error.h"

namespace zindra {

namespace {

[[noreturn]] void refuseFile(const std::filesystem::path& path, const std::string& why) {
  throw FileStoreError("文件 " + path.string() + " " + why + "，没有读取；文件原样留着，没有改动。");
}

[[noreturn]] void cannotRead(const std::filesystem::path& path, int errorNumber) {
  throw FileStoreError("没法读取 " + path.string() + "（" + osErrorText(errorNumber) + "）");
}

}  // namespace

// The checks are made on the opened file, so a link swapped in between
// cannot slip past them; a pipe does not block the opening.
std::string readRegularFile(const std::filesystem::path& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) cannotRead(path, errno);
  struct stat status{};
  if (::fstat(fd, &status) != 0) {
    int error = errno;
    ::close(fd);
    cannotRead(path, error);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    if (S_ISDIR(status.st_mode)) cannotRead(path, EISDIR);
    refuseFile(path, "不是普通文件");
  }
  if (static_cast<std::uintmax_t>(status.st_size) > limit) {
    ::close(fd);
    refuseFile(path, "超过 " + std::to_string(limit >> 20) + " MB");
  }
  std::string contents;
  contents.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      cannotRead(path, error);
    }
    contents.append(buffer, static_cast<std::size_t>(got));
    // A file that grows while it is read is held to the same limit.
    if (contents.size() > limit) {
      ::close(fd);
      refuseFile(path, "超过 " + std::to_string(limit >> 20) + " MB");
    }
  }
  ::close(fd);
  return contents;
}

void writeFile(const std::string& path, std::string_view contents) {
  // The system would read the path only up to the NUL: another file.
  if (path.find('\0') != std::string::npos) throw FileStoreError("没法写入：路径里有空字符（NUL）。");
  writeFileAtomically(path, contents);
}

}  // namespace zindra
