#pragma once
// Cancellation: a flag that also reaches calls in flight through callbacks.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace zindra {

class CancelToken {
 public:
  CancelToken() = default;
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  // Raises the flag and runs every registered callback once, on this thread.
  void fire();
  bool fired() const { return fired_.load(std::memory_order_acquire); }

  // Runs `callback` when the token fires (at once when it already has).
  // Returns an id for `forget`.
  std::uint64_t onFire(std::function<void()> callback);
  // Unregisters a callback. When the token is firing on another thread this
  // waits until the callbacks have run, so a caller may free what its
  // callback touches as soon as `forget` returns.
  void forget(std::uint64_t id);

  // Sleeps up to `duration`; returns true, early, when the token fires.
  bool waitFor(std::chrono::milliseconds duration) const;

 private:
  std::atomic<bool> fired_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
  std::map<std::uint64_t, std::function<void()>> callbacks_;
  std::uint64_t nextId_ = 1;
  bool firing_ = false;
  std::thread::id firingThread_;
};

// Registers a callback for the lifetime of a scope; a null token is allowed.
class CancelCallback {
 public:
  CancelCallback(CancelToken* token, std::function<void()> callback);
  ~CancelCallback();
  CancelCallback(const CancelCallback&) = delete;
  CancelCallback& operator=(const CancelCallback&) = delete;

 private:
  CancelToken* token_;
  std::uint64_t id_ = 0;
};

// The engine's name for the optional signal handed to every call.
using Signal = CancelToken*;

}  // namespace zindra
