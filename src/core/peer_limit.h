#pragma once
// How many calls a run may have in flight at once at one peer (the data
// source, the model), and the HTTP client through which that peer tells it
// to slow down. A peer that answers 429 or 503 is turning callers away: its
// limit halves for the rest of the run, never below one.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/http.h"

namespace zindra {

class PeerLimit {
 public:
  // Called when the limit drops: the status that made it drop, the limit
  // before and after.
  using SlowdownListener = std::function<void(int status, int from, int to)>;

  explicit PeerLimit(int limit);
  PeerLimit(const PeerLimit&) = delete;
  PeerLimit& operator=(const PeerLimit&) = delete;

  int current() const { return current_.load(std::memory_order_acquire); }
  int initial() const { return initial_; }

  // Counts how often the limit has dropped. A request notes it when it goes
  // out, so that the refusals of a burst sent at the old rate halve the
  // limit once, not once per request of the burst.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

  // An answer with `status` 429 or 503 to a request sent at `sentAt`:
  // counted, and the limit halved unless it already was since then.
  void rateLimited(int status, std::uint64_t sentAt);

  struct Refusals {
    int firstStatus = 0;  // 0: none so far
    int answers = 0;
  };
  Refusals refusals() const;

  // Replaces the listener (none: an empty function). It runs on the thread
  // of the answer, while the limit is locked: it must not call back here.
  void onSlowdown(SlowdownListener listener);

 private:
  const int initial_;
  std::atomic<int> current_;
  std::atomic<std::uint64_t> generation_{0};
  mutable std::mutex mutex_;
  Refusals refusals_;
  SlowdownListener listener_;
};

// The HTTP client of one peer: every exchange goes through `inner`, and a 429
// or 503 answer is reported to the peer's limit. `inner` and `limit` must
// outlive it.
class PeerHttpClient : public HttpClient {
 public:
  PeerHttpClient(HttpClient& inner, PeerLimit& limit) : inner_(inner), limit_(limit) {}
  HttpResponse fetch(const HttpRequest& request, Signal signal) override;

 private:
  HttpClient& inner_;
  PeerLimit& limit_;
};

}  // namespace zindra
