/*
 * Turns a peer's refusals into a lower call limit. Each fetch takes the generation before sending,
 * and rateLimited compares it with the present one under the mutex to decide whether to halve.
 */
#include "core/peer_limit.h"

#include <algorithm>

namespace zindra {

PeerLimit::PeerLimit(int limit) : initial_(std::max(limit, 1)), current_(initial_) {}

void PeerLimit::rateLimited(int status, std::uint64_t sentAt) {
  std::lock_guard lock(mutex_);
  if (refusals_.answers++ == 0) refusals_.firstStatus = status;
  const int from = current_.load(std::memory_order_relaxed);
  // From 10, three refusals sent at generation 0 leave 5: the first moves to generation 1, the
  // others only add to answers.
  if (sentAt != generation_.load(std::memory_order_relaxed) || from == 1) return;
  const int to = from / 2;
  // Stored before the generation, so whoever acquires the new generation also sees the lower
  // limit.
  current_.store(to, std::memory_order_release);
  generation_.fetch_add(1, std::memory_order_acq_rel);
  if (listener_) listener_(status, from, to);
}

PeerLimit::Refusals PeerLimit::refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
}

void PeerLimit::onSlowdown(SlowdownListener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

HttpResponse PeerHttpClient::fetch(const HttpRequest& request, Signal signal) {
  // Read after the exchange, it could hide a halving made meanwhile.
  const std::uint64_t sentAt = limit_.generation();
  HttpResponse response = inner_.fetch(request, signal);
  if (isRateLimitStatus(response.status)) limit_.rateLimited(response.status, sentAt);
  return response;
}

}  // namespace zindra
