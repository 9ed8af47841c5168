#include "host/os_error.h"

#include <cstring>

namespace zindra {

std::string osErrorText(int code) {
  char buffer[256];
  // The GNU strerror_r: answers a pointer that may or may not be `buffer`.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace zindra
