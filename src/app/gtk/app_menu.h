#pragma once
// The application menu: File (Close Window, Quit), Edit (Undo, Redo, Cut,
// Copy, Paste, Select All) and View (Full Screen). The Edit commands act on
// the web view, which is where the interface's text fields get them from.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zindra {

// Sets the menu bar and keyboard shortcuts on `app`; call at start-up.
void installMenuBar(GtkApplication* app);

// Adds the actions the menu names to `window`, acting on `view`.
void installWindowActions(GtkApplicationWindow* window, WebKitWebView* view);

}  // namespace zindra
