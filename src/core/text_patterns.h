#pragma once
// Character classes shared by the readers of brief and report text, so that
// every pattern agrees on what white space, a line end and "any character"
// are (ICU's own "." and "\s" draw those lines elsewhere).
#include <unicode/umachine.h>

namespace zindra::patterns {

// Unicode white space, plus the byte-order mark as trimWhite treats it.
inline constexpr const char* white = R"([\p{White_Space}\x{FEFF}])";
// White space that does not end a line with a line feed.
inline constexpr const char* whiteNoLineFeed = R"([[\p{White_Space}\x{FEFF}]&&[^\n]])";
// Any character but a line end.
inline constexpr const char* anyChar = R"([^\n\r\x{2028}\x{2029}])";
// An ASCII digit.
inline constexpr const char* digit = "[0-9]";

inline bool isLineEnd(UChar c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }

}  // namespace zindra::patterns
