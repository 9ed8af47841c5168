/*
 * Queues each published event separately for every subscriber and lets each stream drain its own
 * queue. One mutex guards the list, the queues and the closed flag, and one condition variable
 * serves all waiting streams.
 */
#include "app/event_stream_hub.h"

namespace zindra {

std::string eventStreamFrame(const std::string& name, const Json& payload) {
  return "event: " + name + "\ndata: " + compactJson(payload) + "\n\n";
}

EventStreamHub::Subscription EventStreamHub::subscribe() {
  auto subscription = std::make_shared<Subscriber>();
  std::lock_guard lock(mutex_);
  subscribers_.push_back(subscription);
  return subscription;
}

void EventStreamHub::unsubscribe(const Subscription& subscription) {
  std::lock_guard lock(mutex_);
  subscribers_.remove(subscription);
}

void EventStreamHub::publish(const std::string& name, const Json& payload) {
  // Built before locking, so turning JSON into text does not hold up the readers.
  std::string frame = eventStreamFrame(name, payload);
  std::lock_guard lock(mutex_);
  if (closed_) return;
  for (const Subscription& subscriber : subscribers_) subscriber->frames.push_back(frame);
  // All streams share this condition variable, so every waiter must wake and check its own queue.
  wake_.notify_all();
}

std::optional<std::string> EventStreamHub::next(const Subscription& subscription, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, wait, [&] { return closed_ || !subscription->frames.empty(); });
  if (closed_) return std::nullopt;
  std::string joined;
  for (const std::string& frame : subscription->frames) joined += frame;
  subscription->frames.clear();
  return joined;
}

void EventStreamHub::close() {
  std::lock_guard lock(mutex_);
  // Never reset: a stream subscribed after this gets nullopt from its first next().
  closed_ = true;
  for (const Subscription& subscriber : subscribers_) subscriber->frames.clear();
  wake_.notify_all();
}

std::size_t EventStreamHub::subscriberCount() const {
  std::lock_guard lock(mutex_);
  return subscribers_.size();
}

}  // namespace zindra
