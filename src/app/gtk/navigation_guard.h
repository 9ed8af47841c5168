#pragma once
// Keeps the web view on the private origin.
#include <webkit2/webkit2.h>

namespace zindra {

// Every navigation (in any frame, and every new window) that would leave the
// private origin is refused. One the user started on an http(s) link goes to
// the system browser instead; anything else is dropped.
void guardNavigation(WebKitWebView* view);

}  // namespace zindra
