/*
 * Tracks which runs are in flight and carries a stop to them, whichever of the two arrives first.
 * RegisteredRun calls start and finish around a command, and abort fires the token in between.
 * Tokens are fired after mutex_ is released, because firing runs callbacks.
 */
#include "bridge/run_registry.h"

#include <algorithm>
#include <stdexcept>

#include "host/host_shutdown.h"

namespace zindra {

void RunRegistry::remember(std::deque<std::string>& ids, const std::string& runId) {
  ids.push_back(runId);
  // With 256 ids held, the next one pushes out the oldest.
  if (ids.size() > rememberedIds) ids.pop_front();
}

bool RunRegistry::forget(std::deque<std::string>& ids, const std::string& runId) {
  auto found = std::find(ids.begin(), ids.end(), runId);
  if (found == ids.end()) return false;
  ids.erase(found);
  return true;
}

std::shared_ptr<CancelToken> RunRegistry::start(const std::string& runId) {
  std::shared_ptr<CancelToken> token;
  bool stoppedEarly = false;
  {
    std::lock_guard lock(mutex_);
    auto [it, added] = runs_.emplace(runId, std::make_shared<CancelToken>());
    if (!added) throw std::runtime_error("研究 " + runId + " 已经在进行中。");
    token = it->second;
    // The early stop is used up here, so a later run with the same id does not start stopped.
    stoppedEarly = forget(earlyStops_, runId);
  }
  if (stoppedEarly) token->fire();
  return token;
}

void RunRegistry::finish(const std::string& runId) {
  std::lock_guard lock(mutex_);
  runs_.erase(runId);
  // Lets abort recognise a stop that comes too late, instead of keeping it as an early one.
  remember(ended_, runId);
}

void RunRegistry::abort(const std::string& runId) {
  std::shared_ptr<CancelToken> token;
  {
    std::lock_guard lock(mutex_);
    if (auto it = runs_.find(runId); it != runs_.end()) {
      token = it->second;
    } else if (std::find(ended_.begin(), ended_.end(), runId) == ended_.end() &&
               std::find(earlyStops_.begin(), earlyStops_.end(), runId) == earlyStops_.end()) {
      remember(earlyStops_, runId);
    }
  }
  if (token) token->fire();
}

RegisteredRun::RegisteredRun(RunRegistry& registry, std::optional<std::string> runId)
    : registry_(registry), runId_(std::move(runId)) {
  if (!runId_) return;
  // If this throws, the destructor does not run, so the run already holding the id stays
  // registered.
  token_ = registry_.start(*runId_);
  shutdown_.emplace(&hostShutdown(), [token = token_] { token->fire(); });
}

RegisteredRun::~RegisteredRun() {
  if (runId_) registry_.finish(*runId_);
}

}  // namespace zindra
