#pragma once
// The time limit of one started program, and the way a cancellation (its own
// signal or the host's shutdown) reaches it: a thread of its own that kills
// the program's whole process group.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/cancel.h"
#include "host/child_process.h"

namespace zindra {

class ProcessWatchdog {
 public:
  // Starts watching at once. `child` must outlive the watchdog.
  // A limit of 0 kills at once; limits beyond ten years count as ten years.
  ProcessWatchdog(ChildProcess& child, std::uint64_t limitMs, Signal signal = nullptr);
  // Marks the run finished and waits for the thread.
  ~ProcessWatchdog();
  ProcessWatchdog(const ProcessWatchdog&) = delete;
  ProcessWatchdog& operator=(const ProcessWatchdog&) = delete;

  // From here on the watchdog never kills. Call it before looking at
  // timedOut(): a program the watchdog killed is then always seen as such.
  void finish();
  bool timedOut() const { return timedOut_.load(); }
  bool cancelled() const { return cancelled_.load(); }
  // The watchdog has killed the program, for either reason.
  bool fired() const { return timedOut_.load() || cancelled_.load(); }

 private:
  void watch(std::chrono::steady_clock::time_point deadline);

  ChildProcess& child_;
  Signal signal_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> timedOut_{false};
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace zindra
