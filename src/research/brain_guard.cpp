/*
 * Wraps a brain and counts the failures that mean it is not answering. complete refuses once the
 * limit is reached, while counted does the real call for both the guarded and the unrefused way
 * in.
 */
#include "research/brain_guard.h"

#include "core/errors.h"
#include "core/http.h"
#include "core/text.h"

namespace zindra {

bool isUnavailableFailure(const std::exception& error) {
  if (const auto* http = dynamic_cast<const HttpError*>(&error)) return http->timedOut();
  if (const auto* own = dynamic_cast<const ZindraError*>(&error)) {
    if (own->code() == "brain_rate_limited" || own->code() == "brain_unavailable") return true;
  }
  return contains(error.what(), "本机 CLI 超时");
}

std::string GuardedBrain::complete(const std::string& system, const std::string& user, Signal signal) {
  // Checked before the refusal, so a cancelled run ends as cancelled.
  checkAborted(signal);
  if (gaveUp()) {
    if (rateLimited_) throw ZindraError("brain_rate_limited", "模型一直在限流，这次研究不再调用它。");
    throw ZindraError("brain_unavailable", "模型两次没有回应，这次研究不再调用它。");
  }
  return counted(system, user, signal);
}

std::string GuardedBrain::counted(const std::string& system, const std::string& user, Signal signal) {
  try {
    return inner_.complete(system, user, signal);
  } catch (const std::exception& error) {
    // A cancelled call says nothing about the brain's health, so it must not use up the limit.
    if (!isAbort(error) && isUnavailableFailure(error)) {
      ++unavailable_;
      const auto* own = dynamic_cast<const ZindraError*>(&error);
      rateLimited_ = own && own->code() == "brain_rate_limited";
    }
    throw;
  }
}

}  // namespace zindra
