#pragma once
// Finding the coding-agent tools the user has installed. The application's
// own PATH is not trusted: a desktop launch rarely has the user's. The user's
// login shell is asked instead, with a fixed list of installation directories
// in front.
#include <optional>
#include <string>
#include <vector>

#include "core/cli_kinds.h"

namespace zindra {

// $SHELL when it is an absolute path, else the user database's shell, else
// /bin/sh.
std::string loginShell();

// /usr/local/bin, /usr/bin, then under the home directory (when known)
// .local/bin, .cargo/bin, bin, .volta/bin, .claude/bin, .codex/bin.
std::vector<std::string> extraBinDirs();

// The fixed directories first, then the login shell's PATH entries (or this
// process's PATH when the shell gives none) not yet listed, joined with ":".
std::string augmentedPath();

// The absolute path of the kind's executable, or none. Whether the file can
// be executed is not checked here; starting it will tell.
std::optional<std::string> resolveBin(const std::string& kind);

// Looks every kind up afresh; never fails.
CliPresence detectClis();

}  // namespace zindra
