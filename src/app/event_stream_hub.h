#pragma once
// Fans the bridge's events out to every open server-sent event stream. Each
// stream has its own queue, so a slow reader holds up no one else, and a
// stream that waits for its next frame wakes when the hub closes.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"

namespace zindra {

// One server-sent event: "event: NAME\ndata: <compact JSON>\n\n". Compact
// JSON never holds a line break, so the data is always a single line.
std::string eventStreamFrame(const std::string& name, const Json& payload);

class EventStreamHub {
 public:
  struct Subscriber {
    std::deque<std::string> frames;
  };
  using Subscription = std::shared_ptr<Subscriber>;

  Subscription subscribe();
  void unsubscribe(const Subscription& subscription);

  // Queues the event for every stream open now.
  void publish(const std::string& name, const Json& payload);

  // The frames queued for the stream, joined, once there are any; "" when
  // `wait` passed without any; nullopt once the hub is closed.
  std::optional<std::string> next(const Subscription& subscription, std::chrono::milliseconds wait);

  // Ends every stream: waiting and later calls of next() answer nullopt.
  void close();

  std::size_t subscriberCount() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::list<Subscription> subscribers_;
  bool closed_ = false;
};

}  // namespace zindra
