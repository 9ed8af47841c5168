#pragma once
// Replacing a file whole, so that a crash, a kill or a full disk in the middle
// leaves the old content or the new one and never a file cut short.
#include <filesystem>
#include <string_view>

namespace zindra {

enum class FileAccess {
  usual,      // 0666 before the umask, like any file the user saves
  ownerOnly,  // exactly 0600 from the first byte, whatever the umask
};

// Creates the missing parent directories, writes `contents` to a new file
// beside `path`, flushes it to disk and renames it over `path`. A symbolic
// link at `path` is followed, so its target is what gets replaced; anything
// there but a regular file (a folder, a device, a pipe, a socket) is refused
// and left as it is. Throws FileStoreError "没法写入 {path}（{reason}）",
// the reason in the system's words where it has them; the new file is then
// removed and `path` is left as it was. New files that earlier saves of
// `path` left behind when they were cut short are removed on the way.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         FileAccess access = FileAccess::usual);

// Creates `directory` and every missing one above it (0777 before the
// umask). One that already exists is fine. Throws FileStoreError, which
// names the link when a folder on the way is a link to nowhere.
void createDirectories(const std::filesystem::path& directory);

}  // namespace zindra
