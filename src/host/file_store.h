#pragma once
// The history archive and the files the user saves. The archive is opaque
// text to the host: it is neither parsed nor checked here.
#include <filesystem>
#include <string>
#include <string_view>

#include "host/file_store_error.h"

namespace zindra {

// dataRoot()/"archive.json".
std::filesystem::path archivePath();

// The largest archive read. A history of a few hundred runs with their
// comments stays well below it; anything larger is not this program's
// archive, or has grown by mistake, and would take the memory it holds
// several times over once the interface parses it.
inline constexpr std::size_t archiveSizeLimit = std::size_t{64} << 20;

// The archive's text unchanged, or "[]" when there is no archive file. Throws
// FileStoreError "没法读取历史文件 {path}（{system's words}）" when the file
// cannot be read, and refuses, leaving the file untouched, one that is not
// valid UTF-8, not a regular file (a link to a device or a pipe, say) or
// larger than archiveSizeLimit.
std::string loadArchive();

// Replaces the archive whole, creating the data directory when missing.
// Throws FileStoreError.
void saveArchive(std::string_view contents);

// Replaces the file at `path` (used as given) whole, creating its missing
// parent directories; refuses a path holding a NUL and anything but a
// regular file in its place (see writeFileAtomically). Throws FileStoreError.
void writeFile(const std::string& path, std::string_view contents);

}  // namespace zindra
