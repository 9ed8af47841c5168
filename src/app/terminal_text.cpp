/*
 * Prepares outside text for a file descriptor, swapping control characters for a visible
 * replacement when the descriptor is a terminal.
 */
#include "app/terminal_text.h"

#include <unistd.h>

#include "core/text.h"

namespace zindra {

namespace {

constexpr char replacement[] = "\xEF\xBF\xBD";

bool isC0OrDelete(unsigned char c) { return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F; }

}  // namespace

std::string inertControls(std::string_view text) {
  // Repairing the encoding first lets the byte scan below rely on C2 being a lead byte with its
  // continuation after it.
  const std::string clean = isValidUtf8(text) ? std::string(text) : sanitizeUtf8(text);
  std::string out;
  out.reserve(clean.size());
  for (std::size_t i = 0; i < clean.size(); ++i) {
    auto c = static_cast<unsigned char>(clean[i]);
    if (isC0OrDelete(c)) {
      out += replacement;
    } else if (c == 0xC2 && i + 1 < clean.size() && static_cast<unsigned char>(clean[i + 1]) < 0xA0) {
      // U+0080..U+009F, the C1 controls, some terminals obey in UTF-8 too.
      out += replacement;
      // The pair is replaced as one: C2 9B gives a single U+FFFD, with no stray 9B copied.
      ++i;
    } else {
      out += clean[i];
    }
  }
  return out;
}

std::string forOutput(int fd, std::string_view text) {
  return isatty(fd) ? inertControls(text) : std::string(text);
}

}  // namespace zindra
