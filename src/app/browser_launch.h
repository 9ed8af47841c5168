#pragma once
// Opens an address in the user's default browser through xdg-open.
#include <sys/types.h>

#include <string>

namespace zindra {

// Starts `xdg-open URL` (the address as one argument, no shell) and answers
// its pid, for the caller to collect once it has ended. The launcher runs in
// a session of its own, so that Ctrl-C in this terminal does not also close
// a browser it started; its output goes to this process's stderr, never to
// stdout. Throws std::system_error when xdg-open cannot be started.
pid_t startBrowser(const std::string& url);

}  // namespace zindra
