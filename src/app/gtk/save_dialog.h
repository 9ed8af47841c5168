#pragma once
// The native save-file dialog for the brief.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace zindra {

// Called on the main loop with the chosen path, or none when the user
// cancelled.
using SavePathChosen = std::function<void(std::optional<std::string> path)>;

// Shows a modal save dialog over `parent` with `suggestedName` filled in, one
// "Markdown" filter (*.md) and a confirmation before replacing a file, and
// returns at once; `chosen` is called exactly once when the dialog closes.
void askSavePath(GtkWindow* parent, const std::string& suggestedName, SavePathChosen chosen);

}  // namespace zindra
