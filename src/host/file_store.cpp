#include "host/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/text.h"
#include "host/atomic_file.h"
#include "host/data_paths.h"

namespace zindra {

namespace {

std::string readWholeFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwOsError(errno);
  std::string contents;
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      throwOsError(error);
    }
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return contents;
}

}  // namespace

std::filesystem::path archivePath() { return dataRoot() / "archive.json"; }

std::string loadArchive() {
  const auto path = archivePath();
  struct stat status{};
  if (::stat(path.c_str(), &status) != 0) return "[]";
  std::string contents = readWholeFile(path);
  if (!isValidUtf8(contents)) throw FileStoreError("stream did not contain valid UTF-8");
  return contents;
}

void saveArchive(std::string_view contents) { writeFileAtomically(archivePath(), contents); }

void writeFile(const std::string& path, std::string_view contents) { writeFileAtomically(path, contents); }

}  // namespace zindra
