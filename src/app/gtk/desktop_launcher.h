#pragma once
// Starting the desktop window from the `zindra` command. The window lives in
// a program of its own, zindra-desktop, installed next to zindra: GTK and
// WebKitGTK take some 150 shared libraries, and loading them would slow
// every terminal command down by a large fraction of a second.
#include "app/gtk/desktop_app.h"

namespace zindra {

// Replaces this process with zindra-desktop from this executable's
// directory, passing `options` on. Returns only when that fails, with the
// exit status, after printing "error while running Zindra: <reason>".
int launchDesktopApp(const DesktopOptions& options);

}  // namespace zindra
