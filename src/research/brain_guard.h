#pragma once
// A run's brain that is no longer called once it has proved unavailable.
// A model that stalls costs a whole time limit per call; after two such
// calls (or calls turned away by rate limiting even after waiting) the rest
// of the run's calls would most likely go the same way, so they fail at once
// and the run falls back as it does for any failed brain call.
#include <atomic>
#include <string>

#include "core/brain.h"

namespace zindra {

// True for a failure that says the brain is not answering for now: a call
// that ran out of its time limit, a local CLI killed at its limit, or a
// service still rate-limiting after the one retry.
bool isUnavailableFailure(const std::exception& error);

class GuardedBrain : public Brain {
 public:
  static constexpr int unavailableLimit = 2;

  // `inner` must outlive the guard.
  explicit GuardedBrain(Brain& inner) : inner_(inner) {}
  std::string id() const override { return inner_.id(); }
  // The inner brain's answer; once it has been unavailable `unavailableLimit`
  // times, throws without calling it: ZindraError "brain_rate_limited" when
  // the last of those times was rate limiting, else "brain_unavailable".
  std::string complete(const std::string& system, const std::string& user, Signal signal) override;

  bool gaveUp() const { return unavailable() >= unavailableLimit; }
  // How many calls have found the brain unavailable so far. Calls in flight
  // together may take it past the limit.
  int unavailable() const { return unavailable_.load(); }
  // The last failure that counted was the service turning calls away, not
  // silence: the user is told it is rate limiting.
  bool rateLimited() const { return rateLimited_.load(); }

  // The same brain without the refusal, its failures still counted: for a
  // step whose calls are in flight together, which decides by itself, in
  // its own order, when the brain is to be taken as gone. (Which calls had
  // failed when another began depends on the order calls end in.)
  Brain& unrefused() { return unrefused_; }

 private:
  // The inner brain's answer, an unavailable failure counted.
  std::string counted(const std::string& system, const std::string& user, Signal signal);

  class Unrefused : public Brain {
   public:
    explicit Unrefused(GuardedBrain& guard) : guard_(guard) {}
    std::string id() const override { return guard_.id(); }
    std::string complete(const std::string& system, const std::string& user, Signal signal) override {
      return guard_.counted(system, user, signal);
    }

   private:
    GuardedBrain& guard_;
  };

  Brain& inner_;
  std::atomic<int> unavailable_{0};
  std::atomic<bool> rateLimited_{false};
  Unrefused unrefused_{*this};
};

}  // namespace zindra
