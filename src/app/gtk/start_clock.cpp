#include "app/gtk/start_clock.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace zindra {

namespace {

// A fallback for when /proc cannot be read: set while the program's static
// objects are made, which is before main() but after the libraries loaded.
const auto staticStart = std::chrono::steady_clock::now();

// Field 22 of /proc/self/stat: the start time in clock ticks after boot.
// The command name (field 2) may hold spaces and brackets, so fields are
// counted from the last ')'.
bool kernelStartTicks(long long& ticks) {
  std::ifstream stat("/proc/self/stat");
  std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int index = 3; index <= 22; ++index) {
    if (!(fields >> field)) return false;
  }
  try {
    ticks = std::stoll(field);
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

long millisecondsSinceProcessStart() {
  long long ticks = 0;
  long perSecond = sysconf(_SC_CLK_TCK);
  timespec now{};
  if (kernelStartTicks(ticks) && perSecond > 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
    long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    long long startMs = ticks * 1000 / perSecond;
    if (nowMs >= startMs) return static_cast<long>(nowMs - startMs);
  }
  auto elapsed = std::chrono::steady_clock::now() - staticStart;
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace zindra
