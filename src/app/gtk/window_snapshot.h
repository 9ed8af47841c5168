#pragma once
// A PNG picture of the window as the user would see it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace zindra {

// Called on the main loop with an empty text on success, else the reason.
using SnapshotWritten = std::function<void(const std::string& error)>;

// Renders `window` (menu bar and all) at its current size, with the page as
// `view` shows it painted over the view's place, and writes it to `path`.
void writeWindowSnapshot(GtkWindow* window, WebKitWebView* view, const std::string& path, SnapshotWritten done);

}  // namespace zindra
