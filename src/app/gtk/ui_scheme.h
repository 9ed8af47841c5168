#pragma once
// Serves the embedded interface files on the private zindra:// origin.
#include <webkit2/webkit2.h>

namespace zindra {

// Registers the scheme on `context`, marks it secure (so the page counts as a
// secure context and may keep local storage) and answers every request from
// the embedded files.
void registerUiScheme(WebKitWebContext* context);

}  // namespace zindra
