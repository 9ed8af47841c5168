#pragma once
// Ctrl-C for terminal runs: the first interrupt stops the run the way the stop
// button does, a second one leaves at once with status 130.
#include "core/cancel.h"

namespace zindra {

class InterruptGuard {
 public:
  // Blocks SIGINT in this and every thread started afterwards, and listens for
  // it on a thread of its own. Must be created before any other thread.
  explicit InterruptGuard(CancelToken& token);
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

}  // namespace zindra
