#pragma once
// Text from outside (comments, model answers, servers' error texts) may hold
// control sequences that a terminal would obey: retitle the window, move the
// cursor over what was printed, plant a link. On a terminal such text is
// shown inert; into a file or a pipe it goes byte for byte.
#include <string>
#include <string_view>

namespace zindra {

// `text` with every control character (C0, DEL and C1) other than line feed
// and tab, and every ill-formed UTF-8 byte, replaced by U+FFFD.
std::string inertControls(std::string_view text);

// `text` as it may be written to file descriptor `fd`: made inert when `fd`
// is a terminal, unchanged otherwise.
std::string forOutput(int fd, std::string_view text);

}  // namespace zindra
