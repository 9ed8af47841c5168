#pragma once
// Commands only the window itself can answer: they run on the GTK main loop,
// not on the dispatcher's threads.
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>

#include "bridge/dispatcher.h"
#include "core/json.h"

namespace zindra {

// Takes the decoded arguments and answers `reply` exactly once, on the main
// loop, possibly later (the save dialog waits for the user).
using ShellCommand = std::function<void(const Json& args, ReplyFn reply)>;
using ShellCommandTable = std::map<std::string, ShellCommand>;

// save_markdown {name, contents} -> the chosen path, or null when cancelled;
// open_external {url} -> null; ui_ready {} -> null, after calling `uiReady`.
ShellCommandTable shellCommands(GtkWindow* window, std::function<void()> uiReady);

}  // namespace zindra
