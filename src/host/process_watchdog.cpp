#include "host/process_watchdog.h"

#include <algorithm>

#include "host/host_shutdown.h"

namespace zindra {

namespace {
constexpr std::chrono::milliseconds pollInterval{50};
// Keeps the deadline from overflowing the clock.
constexpr std::uint64_t longestLimitMs = 10ull * 365 * 24 * 3600 * 1000;
}

ProcessWatchdog::ProcessWatchdog(ChildProcess& child, std::uint64_t limitMs, Signal signal)
    : child_(child), signal_(signal) {
  auto bounded = static_cast<std::int64_t>(std::min(limitMs, longestLimitMs));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bounded);
  thread_ = std::thread([this, deadline] { watch(deadline); });
}

ProcessWatchdog::~ProcessWatchdog() {
  finish();
  thread_.join();
}

void ProcessWatchdog::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  wake_.notify_all();
}

void ProcessWatchdog::watch(std::chrono::steady_clock::time_point deadline) {
  // The flags change only under the mutex, so a kill and finish() never
  // overlap: either the run sees the flag the kill left, or no kill happens.
  std::unique_lock lock(mutex_);
  while (true) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      if (!finished_) {
        timedOut_ = true;
        child_.killGroup();
      }
      return;
    }
    // The token is polled rather than hooked: a callback could still be
    // running on the firing thread after this run is gone.
    if ((signal_ && signal_->fired()) || hostShutdown().fired()) {
      if (!finished_) {
        cancelled_ = true;
        child_.killGroup();
      }
      return;
    }
    if (finished_) return;
    wake_.wait_until(lock, std::min(now + pollInterval, deadline));
  }
}

}  // namespace zindra
