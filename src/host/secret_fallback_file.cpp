/*
 * Keeps named secrets as one flat JSON object in the data directory. A missing file reads as
 * empty, one that cannot be read or parsed as an object reads as damaged, and otherwise the text
 * members are returned. Saving replaces the whole file, so a caller reads the map, changes it and
 * saves it back, moving a damaged file aside first.
 */
#include "host/secret_fallback_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "core/json.h"
#include "host/atomic_file.h"
#include "host/data_paths.h"
#include "host/file_store_error.h"
#include "host/os_error.h"

namespace zindra {

namespace {

// The whole file; none when it is missing. Throws nothing: a file that is
// there but cannot be read comes back as `unreadable`.
struct FileText {
  bool exists = false;
  bool unreadable = false;
  std::string text;
};

FileText readWhole(const std::filesystem::path& path) {
  FileText file;
  // O_NONBLOCK keeps the open from hanging should the path be a FIFO without a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // These two errors mean there is no such file. Any other, such as EACCES, may hide a real one,
    // which must then count as damaged rather than absent.
    file.exists = errno != ENOENT && errno != ENOTDIR;
    file.unreadable = file.exists;
    return file;
  }
  file.exists = true;
  char buffer[8192];
  // A secrets file is a few hundred bytes; anything near a megabyte is not one.
  while (file.text.size() < (std::size_t{1} << 20)) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The part already read stays in `text`, but the flag makes readSecretFallback discard it.
    if (got < 0) file.unreadable = true;
    if (got <= 0) break;
    file.text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return file;
}

}  // namespace

std::filesystem::path secretFallbackPath() { return dataRoot() / "secrets.json"; }

SecretFallback readSecretFallback() {
  SecretFallback fallback;
  const FileText file = readWhole(secretFallbackPath());
  if (!file.exists) return fallback;
  Json document;
  try {
    // Caught just below, so a failed read ends the same way as a failed parse.
    if (file.unreadable) throw std::runtime_error("unreadable");
    document = parseJson(file.text);
  } catch (const std::exception&) {
    fallback.damaged = true;
    return fallback;
  }
  if (!document.is_object()) {
    fallback.damaged = true;
    return fallback;
  }
  for (const auto& [name, value] : document.items()) {
    if (value.is_string()) fallback.secrets[name] = value.get<std::string>();
  }
  return fallback;
}

SecretMap loadSecretFallback() { return readSecretFallback().secrets; }

void saveSecretFallback(const SecretMap& secrets) {
  Json document = Json::object();
  for (const auto& [name, value] : secrets) document[name] = value;
  writeFileAtomically(secretFallbackPath(), prettyJson(document), FileAccess::ownerOnly);
}

std::filesystem::path moveSecretFallbackAside() {
  const std::filesystem::path path = secretFallbackPath();
  // The time is in whole seconds, so two moves within one second want the same name; the counter
  // then tells them apart, from "-1" up to "-99".
  const std::string stem = path.string() + ".damaged-" + std::to_string(std::time(nullptr));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path aside = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
    // Never over another file: a link fails when the name is taken.
    if (::link(path.c_str(), aside.c_str()) == 0) {
      ::unlink(path.c_str());
      return aside;
    }
    // Only a taken name is worth another try; other errors would not go away with a new suffix.
    if (errno != EEXIST) {
      throw FileStoreError("没法把读不懂的 " + path.string() + " 挪开（" + osErrorText(errno) + "）");
    }
  }
  throw FileStoreError("没法把读不懂的 " + path.string() + " 挪开（" + osErrorText(EEXIST) + "）");
}

}  // namespace zindra
