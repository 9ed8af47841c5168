#pragma once
// Commands only the window itself can answer: caller commands, so they run on
// the GTK main loop that dispatches them, not on the dispatcher's threads.
#include <gtk/gtk.h>

#include <functional>

#include "bridge/dispatcher.h"

namespace zindra {

// Each answers exactly once, on the main loop, possibly later (the save
// dialog waits for the user). save_markdown {name, contents} -> the chosen
// path, or null when cancelled; open_external {url} -> null; ui_ready {} ->
// null, then calls `uiReady`.
CommandTable shellCommands(GtkWindow* window, std::function<void()> uiReady);

}  // namespace zindra
