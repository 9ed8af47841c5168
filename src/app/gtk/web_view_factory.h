#pragma once
// The web view that shows the interface, with its own profile on disk.
#include <webkit2/webkit2.h>

#include <filesystem>

namespace zindra {

// dataRoot()/"webview": the web view's local storage, cookies and cache.
std::filesystem::path webViewDataDirectory();

// A web view over a persistent profile in webViewDataDirectory(), the
// private scheme registered, navigation kept on the private origin and
// developer tools off unless ZINDRA_DEVTOOLS=1. The caller owns the floating
// reference (adding it to a container sinks it).
WebKitWebView* createInterfaceWebView();

}  // namespace zindra
