#pragma once
// The stop tokens of the engine's runs in flight, by the run id the UI gave,
// so that `abort_run` can reach a run on another worker.
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/cancel.h"

namespace zindra {

class RunRegistry {
 public:
  // Throws when a run with this id is already in flight. A run whose stop
  // came before it did starts stopped.
  std::shared_ptr<CancelToken> start(const std::string& runId);
  void finish(const std::string& runId);
  // `abort_run` is a quick command and the run a worker's, so the stop may
  // arrive before the run has registered: it is then kept for the run to
  // find. A run that has already ended is nothing to stop.
  void abort(const std::string& runId);

  // How many ids of early stops and of ended runs are remembered; older ones
  // are forgotten, so ids that never come cannot pile up.
  static constexpr std::size_t rememberedIds = 256;

 private:
  static void remember(std::deque<std::string>& ids, const std::string& runId);
  static bool forget(std::deque<std::string>& ids, const std::string& runId);

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<CancelToken>> runs_;
  std::deque<std::string> earlyStops_;
  std::deque<std::string> ended_;
};

// Holds a run id registered for as long as its command runs; without an id
// the run cannot be stopped and its signal is null. The host's shutdown stops
// the run as its own stop would.
class RegisteredRun {
 public:
  RegisteredRun(RunRegistry& registry, std::optional<std::string> runId);
  ~RegisteredRun();
  RegisteredRun(const RegisteredRun&) = delete;
  RegisteredRun& operator=(const RegisteredRun&) = delete;
  Signal signal() const { return token_.get(); }

 private:
  RunRegistry& registry_;
  std::optional<std::string> runId_;
  std::shared_ptr<CancelToken> token_;
  std::optional<CancelCallback> shutdown_;
};

}  // namespace zindra
