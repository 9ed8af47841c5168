#pragma once
// The history's commands: the drawer's rows, a run reopened, deleted or its
// brief exported, the change counter another front door's runs move, and
// the whole history in the archive's JSON list format for scripts.
#include <memory>

#include "bridge/run_history.h"
#include "core/json.h"

namespace zindra {

class HistoryCommands {
 public:
  explicit HistoryCommands(std::shared_ptr<RunHistory> runs) : runs_(std::move(runs)) {}

  // {} -> {runs: [RunRow…] newest first, version, notices: [text…]}
  Json listRuns(const Json& json);
  // {id} -> the run's view (see runView)
  Json openRun(const Json& json);
  // {id} -> null
  Json deleteRun(const Json& json);
  // {id} -> the brief's Markdown
  Json exportBrief(const Json& json);
  // {} -> a number that changes whenever the history does
  Json historyVersion(const Json& json);
  // {} -> the history as the archive's JSON list text
  Json loadArchive(const Json& json);
  // {contents} -> null; replaces the history
  Json saveArchive(const Json& json);

 private:
  std::shared_ptr<RunHistory> runs_;
};

}  // namespace zindra
