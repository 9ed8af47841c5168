#pragma once
// The bridge's commands as each front door offers them: the host commands,
// the history's, the engine's where the front door carries their events, and
// the front door's own commands.
#include <optional>

#include "bridge/dispatcher.h"
#include "bridge/engine_commands.h"

namespace zindra {

struct FrontDoor {
  // write_file; off where saving a brief is the browser's download.
  bool writesFiles = true;
  // run_cli_brain and http_fetch, which only scripts have a use for; the page
  // never gets a raw CLI run or an HTTP relay.
  bool scripts = false;
  // The engine's commands, with where their events go; none offers the host
  // commands alone.
  std::optional<EventSink> engineEvents = std::nullopt;
  // The front door's own commands (the window's dialogs, for instance).
  CommandTable own = {};
};

CommandTable commandTable(FrontDoor door);

}  // namespace zindra
