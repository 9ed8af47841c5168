#pragma once
// The throw-away working directory of one CLI run.
#include <filesystem>

namespace zindra {

// Creates "zindra-brain-{pid}-{millis}-{n}" (mode 0700) in $TMPDIR, else
// /tmp, creating missing parents; n is a process-wide counter, so two runs in
// the same millisecond still get their own directories. The directory and
// everything in it are removed on destruction; a failure to remove is
// ignored.
class TempDir {
 public:
  // Throws std::system_error when the directory cannot be made.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zindra
