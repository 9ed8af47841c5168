#pragma once
// Opening the interface in the window's web view.
#include <webkit2/webkit2.h>

namespace zindra {

// Loads the embedded index page at the private origin's start address. The
// page is handed over whole rather than fetched through the private scheme,
// which spares a round trip to this process before the first frame; its
// policy then travels inside it (the assets still come with the header).
void loadInterface(WebKitWebView* view);

}  // namespace zindra
