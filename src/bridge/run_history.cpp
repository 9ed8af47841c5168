#include "bridge/run_history.h"

#include <chrono>

#include "assembly/stored_keys.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "history/session_secrets.h"
#include "report/report_model.h"

namespace zindra {

namespace {

double nowMs() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

std::pair<KeptRun, std::optional<std::string>> RunHistory::record(ResearchSession session) {
  redactSessionSecrets(session, storedKeyValues());
  KeptRun run{std::move(session), nowMs()};
  const Json json = toJson(run.session);
  try {
    store_->record(StoredRun{runRowOf(json, run.savedAt), compactJson(json)});
  } catch (...) {
    std::lock_guard lock(mutex_);
    unrecorded_[run.session.id] = run;
    return {std::move(run), userMessage(std::current_exception())};
  }
  std::lock_guard lock(mutex_);
  unrecorded_.erase(run.session.id);
  return {std::move(run), std::nullopt};
}

KeptRun RunHistory::open(const std::string& id) {
  {
    std::lock_guard lock(mutex_);
    if (auto kept = unrecorded_.find(id); kept != unrecorded_.end()) return kept->second;
  }
  std::optional<StoredRun> stored = store_->find(id);
  if (!stored) throw ZindraError("run_not_found", "本地历史里没有这场研究了（可能已删掉，或被挤出最近 30 场）。");
  return KeptRun{sessionFromJson(parseJson(stored->session)), stored->row.savedAt};
}

bool RunHistory::remove(const std::string& id) {
  bool removed = false;
  {
    std::lock_guard lock(mutex_);
    removed = unrecorded_.erase(id) > 0;
  }
  return store_->remove(id) || removed;
}

Json runView(const KeptRun& run) {
  const ResearchSession& session = run.session;
  return Json{
      {"id", session.id},
      {"savedAt", jsNumber(run.savedAt)},
      {"keyword", session.keyword},
      {"country", session.country},
      {"wordPack", toJson(session.wordPack)},
      {"demo", isDemoSession(session)},
      {"report", toJson(buildReportModel(session))},
  };
}

}  // namespace zindra
