#include "bridge/run_registry.h"

#include <stdexcept>

#include "host/host_shutdown.h"

namespace zindra {

std::shared_ptr<CancelToken> RunRegistry::start(const std::string& runId) {
  std::lock_guard lock(mutex_);
  auto [it, added] = runs_.emplace(runId, std::make_shared<CancelToken>());
  if (!added) throw std::runtime_error("研究 " + runId + " 已经在进行中。");
  return it->second;
}

void RunRegistry::finish(const std::string& runId) {
  std::lock_guard lock(mutex_);
  runs_.erase(runId);
}

void RunRegistry::abort(const std::string& runId) {
  std::shared_ptr<CancelToken> token;
  {
    std::lock_guard lock(mutex_);
    if (auto it = runs_.find(runId); it != runs_.end()) token = it->second;
  }
  if (token) token->fire();
}

RegisteredRun::RegisteredRun(RunRegistry& registry, std::optional<std::string> runId)
    : registry_(registry), runId_(std::move(runId)) {
  if (!runId_) return;
  token_ = registry_.start(*runId_);
  shutdown_.emplace(&hostShutdown(), [token = token_] { token->fire(); });
}

RegisteredRun::~RegisteredRun() {
  if (runId_) registry_.finish(*runId_);
}

}  // namespace zindra
