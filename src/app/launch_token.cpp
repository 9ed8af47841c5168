/*
 * Makes a random token as hex text and compares a presented token with the expected one; the two
 * functions share no state.
 */
#include "app/launch_token.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace zindra {

std::string newLaunchToken() {
  unsigned char bytes[32];
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked, so each round continues at `filled`.
  while (filled < sizeof bytes) {
    ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    // High half first: 0xa3 becomes "a3".
    token += digits[byte >> 4];
    token += digits[byte & 0x0f];
  }
  return token;
}

bool sameToken(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  // volatile keeps the compiler from cutting the loop short once a difference is found.
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference = difference | static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return difference == 0;
}

}  // namespace zindra
