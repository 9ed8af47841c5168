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

// The archive's text unchanged, or "[]" when there is no archive file. Throws
// FileStoreError when the file cannot be read or is not valid UTF-8.
std::string loadArchive();

// Replaces the archive whole, creating the data directory when missing.
// Throws FileStoreError.
void saveArchive(std::string_view contents);

// Replaces the file at `path` (used as given) whole, creating its missing
// parent directories. Throws FileStoreError.
void writeFile(const std::string& path, std::string_view contents);

}  // namespace zindra
