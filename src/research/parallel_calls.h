#pragma once
// The independent calls of one step of a run (the searches, the comment
// paging of different videos, the digests), several in flight at once. Each
// call has a position; the calls start in position order, at most the peer's
// limit at a time, and each writes its result into its own place, so the
// step's outcome never depends on which call finishes first.
#include <exception>
#include <functional>
#include <map>
#include <mutex>

#include "core/cancel.h"
#include "core/peer_limit.h"

namespace zindra {

class ParallelCalls {
 public:
  // A call at `position`; `signal` fires when the run is stopped or the call
  // is no longer wanted (see stopAfter). It writes its own result and must
  // not throw.
  using Call = std::function<void(int position, Signal signal)>;

  // `limit` is read before each call starts, so a limit that drops during
  // the step takes effect as the calls in flight end. `signal` is the run's
  // (may be null); once it fires no further call starts.
  ParallelCalls(const PeerLimit& limit, Signal signal) : limit_(limit), signal_(signal) {}

  // Runs the calls at positions 0..count-1 and returns once every call that
  // started has ended. One of them runs on the calling thread, the others on
  // threads of their own; with a limit of 1 no thread is started. A call
  // that throws after all ends the step, and its exception is rethrown here.
  void run(int count, const Call& call);

  // From within a call: calls after `position` are not started, and those in
  // flight are stopped through their signals (the step has failed there; a
  // call before it may still fail first, as one after the other would have).
  void stopAfter(int position);

 private:
  void work(int slot, const Call& call);

  const PeerLimit& limit_;
  Signal signal_;
  std::mutex mutex_;
  int next_ = 0;
  int end_ = 0;
  std::map<int, CancelToken*> inFlight_;
  std::exception_ptr failure_;
};

}  // namespace zindra
