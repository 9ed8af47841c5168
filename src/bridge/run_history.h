#pragma once
// The runs as the engine's commands keep and reopen them: a finished run is
// recorded in the history store with its secrets masked; one that could not
// be recorded (a read-only folder, a full disk) is still kept for the life
// of this process, so its report, follow-ups and saving keep working.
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
  // False when there was no such run.
  bool remove(const std::string& id);

 private:
  std::shared_ptr<HistoryStore> store_;
  std::mutex mutex_;
  std::map<std::string, KeptRun> unrecorded_;
};

// What the window shows of a run: {id, savedAt, keyword, country, wordPack,
// demo, report}, the report being the report model.
Json runView(const KeptRun& run);

}  // namespace zindra
