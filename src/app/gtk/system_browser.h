#pragma once
// Hands a web address to the user's default browser.
#include <string>

namespace zindra {

// Opens an http(s) URL in the system browser. The URL goes to the browser's
// launcher as one argument (never through a shell), and nothing else goes
// with it, so the browser sees no referrer. Throws std::runtime_error for any
// other kind of address or when no browser could be started.
void openInSystemBrowser(const std::string& url);

}  // namespace zindra
