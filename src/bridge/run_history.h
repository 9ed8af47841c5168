#pragma once
// The runs as the engine's commands keep and reopen them: a finished run is
// recorded in the history store with its secrets masked, and with its view,
// so that reopening it reads the view instead of the whole session; one that
// could not be recorded (a read-only folder, a full disk) is still kept for
// the life of this process, so its report, follow-ups and saving keep
// working.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/records.h"
#include "history/history_store.h"

namespace zindra {

struct KeptRun {
  ResearchSession session;
  double savedAt = 0;
  // What the window shows of it: {id, savedAt, keyword, country, wordPack,
  // demo, report}, the report being the report model. Only a run just
  // recorded carries it; see RunHistory::openView.
  Json view;
};

class RunHistory {
 public:
  explicit RunHistory(std::shared_ptr<HistoryStore> store) : store_(std::move(store)) {}

  HistoryStore& store() { return *store_; }

  // Records `session` at the top of the history now. Answers the kept run
  // and, when the history could not take it, the line that says why.
  std::pair<KeptRun, std::optional<std::string>> record(ResearchSession session);
  // Throws ZindraError "run_not_found".
  KeptRun open(const std::string& id);
  // The run's view; reads the session only when no current view is stored.
  // Throws ZindraError "run_not_found".
  Json openView(const std::string& id);
  // False when there was no such run.
  bool remove(const std::string& id);

 private:
  std::shared_ptr<HistoryStore> store_;
  std::mutex mutex_;
  std::map<std::string, KeptRun> unrecorded_;
};

// The view of `session` saved at `savedAt`.
Json runView(const ResearchSession& session, double savedAt);

}  // namespace zindra
