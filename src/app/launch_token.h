#pragma once
// The per-launch secret of the loopback server: whoever shows it may use the
// server, so a web page that merely guesses the port gets nowhere.
#include <string>
#include <string_view>

namespace zindra {

// 32 bytes from the kernel's random generator, as 64 lower-case hex digits
// (safe in a URL and a cookie as they are).
std::string newLaunchToken();

// Equality without an early exit, so the time taken tells nothing about how
// much of a guess was right. Only the length may show.
bool sameToken(std::string_view given, std::string_view expected);

}  // namespace zindra
