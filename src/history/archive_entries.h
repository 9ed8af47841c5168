#pragma once
// The history's exchange format: a JSON list of {savedAt, session}, newest
// first, as archive.json holds it and `load_archive`/`save_archive` carry it.
// An entry counts when it is an object whose savedAt is a number and whose
// session has a text id, a text keyword and a brief (one that JavaScript
// would take for true); the others are dropped.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zindra {

struct ArchiveEntry {
  double savedAt = 0;
  Json session;
};

struct ArchiveReading {
  std::vector<ArchiveEntry> entries;  // the valid entries, in their order
  std::size_t dropped = 0;            // invalid ones
};

// The largest archive text read or accepted. A history of a few hundred runs
// with their comments stays well below it.
inline constexpr std::size_t archiveSizeLimit = std::size_t{64} << 20;

// Throws ZindraError "history_archive" with a Chinese message when the text
// is larger than archiveSizeLimit, is not JSON or is not a list.
ArchiveReading readArchiveEntries(std::string_view text);

bool isArchiveEntry(const Json& entry);

}  // namespace zindra
