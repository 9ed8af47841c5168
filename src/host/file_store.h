#pragma once
// Reading a file the host keeps and replacing the files the user saves.
#include <filesystem>
#include <string>
#include <string_view>

#include "host/file_store_error.h"

namespace zindra {

// The whole text of the file at `path` (links followed), refused with a
// FileStoreError, the file left as it is, unless it is a regular file of at
// most `limit` bytes (a link to a device or a pipe, say, is refused). A file
// that cannot be read fails with "没法读取 {path}（{system's words}）".
std::string readRegularFile(const std::filesystem::path& path, std::size_t limit);

// Replaces the file at `path` (used as given) whole, creating its missing
// parent directories; refuses a path holding a NUL and anything but a
// regular file in its place (see writeFileAtomically). Throws FileStoreError.
void writeFile(const std::string& path, std::string_view contents);

}  // namespace zindra
