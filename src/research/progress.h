#pragma once
// Progress notices of a run; the receiver is optional everywhere.
#include <mutex>
#include <optional>
#include <string>

#include "core/records.h"

namespace zindra {

// A receiver that calls made on several threads at once may share: their
// events reach `onProgress` one at a time. It also remembers the step under
// way, so that a notice in the middle of it (the source slowing down) keeps
// the step's phase and counts.
class ProgressChannel {
 public:
  explicit ProgressChannel(ProgressFn onProgress) : onProgress_(std::move(onProgress)) {}
  ProgressChannel(const ProgressChannel&) = delete;
  ProgressChannel& operator=(const ProgressChannel&) = delete;

  void report(std::string phase, std::string message, std::optional<int> current = std::nullopt,
              std::optional<int> total = std::nullopt) {
    std::lock_guard lock(mutex_);
    last_ = ProgressEvent{std::move(phase), std::move(message), current, total};
    if (onProgress_) onProgress_(last_);
  }

  // A line within the step under way: its phase and counts, this message.
  void notice(std::string message) {
    std::lock_guard lock(mutex_);
    if (!onProgress_) return;
    ProgressEvent event = last_;
    event.message = std::move(message);
    onProgress_(event);
  }

  // A receiver for the steps that take one: it reports through this channel.
  ProgressFn receiver() {
    return [this](const ProgressEvent& event) { report(event.phase, event.message, event.current, event.total); };
  }

 private:
  ProgressFn onProgress_;
  std::mutex mutex_;
  ProgressEvent last_;
};

}  // namespace zindra
