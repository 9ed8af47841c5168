/*
 * A one-shot stop signal: the first fire wakes waiters and runs the registered callbacks, and
 * later ones do nothing. CancelCallback ties a registration to a scope through onFire and forget.
 */
#include "core/cancel.h"

#include <vector>

namespace zindra {

void CancelToken::fire() {
  std::map<std::uint64_t, std::function<void()>> toRun;
  {
    std::lock_guard lock(mutex_);
    if (fired_.exchange(true, std::memory_order_acq_rel)) return;
    // Taken out under the lock and run without it, so a callback may itself call onFire or forget.
    toRun.swap(callbacks_);
    firing_ = true;
    firingThread_ = std::this_thread::get_id();
  }
  wake_.notify_all();
  for (auto& [id, callback] : toRun) callback();
  {
    std::lock_guard lock(mutex_);
    firing_ = false;
  }
  wake_.notify_all();
}

std::uint64_t CancelToken::onFire(std::function<void()> callback) {
  {
    std::lock_guard lock(mutex_);
    // Checked under the lock that fire holds while setting the flag, so a callback is either in
    // the map fire takes or run below.
    if (!fired()) {
      std::uint64_t id = nextId_++;
      callbacks_.emplace(id, std::move(callback));
      return id;
    }
  }
  callback();
  return 0;
}

void CancelToken::forget(std::uint64_t id) {
  std::unique_lock lock(mutex_);
  callbacks_.erase(id);
  // Waits out callbacks running on another thread, so what they captured can then be destroyed.
  // The firing thread itself would wait forever.
  if (firingThread_ != std::this_thread::get_id()) wake_.wait(lock, [this] { return !firing_; });
}

bool CancelToken::waitFor(std::chrono::milliseconds duration) const {
  std::unique_lock lock(mutex_);
  return wake_.wait_for(lock, duration, [this] { return fired(); });
}

CancelCallback::CancelCallback(CancelToken* token, std::function<void()> callback) : token_(token) {
  if (token_) id_ = token_->onFire(std::move(callback));
}

CancelCallback::~CancelCallback() {
  if (token_ && id_) token_->forget(id_);
}

}  // namespace zindra
