#pragma once
// Where the application keeps its files. Worked out afresh on every use and
// never created up front: the directory appears with the first file written.
#include <filesystem>
#include <optional>

namespace zindra {

// The user's home: $HOME, else the user database, else none.
std::optional<std::filesystem::path> homeDirectory();

// $XDG_DATA_HOME/Zindra, else {home}/.local/share/Zindra, else ./Zindra.
std::filesystem::path dataRoot();

}  // namespace zindra
