#include "research/parallel_calls.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace zindra {

void ParallelCalls::run(int count, const Call& call) {
  {
    std::lock_guard lock(mutex_);
    next_ = 0;
    end_ = count;
  }
  const int width = std::min(limit_.current(), count);
  {
    std::vector<std::jthread> helpers;
    for (int slot = 1; slot < width; ++slot) helpers.emplace_back([this, slot, &call] { work(slot, call); });
    work(0, call);
  }  // the helpers are joined here
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ParallelCalls::work(int slot, const Call& call) {
  while (true) {
    CancelToken token;
    int position = 0;
    {
      std::lock_guard lock(mutex_);
      // A slot beyond a limit that has dropped retires once its call is done.
      if (slot >= limit_.current() || next_ >= end_ || (signal_ && signal_->fired())) return;
      position = next_++;
      inFlight_.emplace(position, &token);
    }
    try {
      CancelCallback stop(signal_, [&token] { token.fire(); });
      call(position, &token);
    } catch (...) {
      // Only what a call could not handle (memory running out): the step
      // ends, and the failure goes to the caller once every call has.
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      end_ = next_;
      for (auto& [other, signal] : inFlight_) signal->fire();
    }
    std::lock_guard lock(mutex_);
    inFlight_.erase(position);
  }
}

void ParallelCalls::stopAfter(int position) {
  std::lock_guard lock(mutex_);
  end_ = std::min(end_, position + 1);
  for (auto it = inFlight_.upper_bound(position); it != inFlight_.end(); ++it) it->second->fire();
}

}  // namespace zindra
