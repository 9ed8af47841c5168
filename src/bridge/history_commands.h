#pragma once
// The history's commands: the drawer's rows, a run reopened, deleted or its
// brief exported, the change counter another front door's runs move, and
// the whole history in the archive's JSON list format for scripts.
#include <memory>

#include "bridge/command_declarations.h"
#include "bridge/run_history.h"
#include "core/json.h"

namespace zindra {

class HistoryCommands {
 public:
  explicit HistoryCommands(std::shared_ptr<RunHistory> runs) : runs_(std::move(runs)) {}

  // {withNewest?} -> {runs: [RunRow…] newest first, version, notices: [text…],
  // newest?: the first run's view, when asked for and it opens}
  Json listRuns(const ListRunsArgs& args);
  // {id} -> the run's view (see runView)
  Json openRun(const RunIdArgs& args);
  // {id} -> null
  Json deleteRun(const RunIdArgs& args);
  // {id} -> the brief's Markdown
  Json exportBrief(const RunIdArgs& args);
  // {} -> a number that changes whenever the history does
  Json historyVersion(const NoArguments& args);
  // {} -> the history as the archive's JSON list text
  Json loadArchive(const NoArguments& args);
  // {contents} -> null; replaces the history
  Json saveArchive(const SaveArchiveArgs& args);

 private:
  std::shared_ptr<RunHistory> runs_;
};

}  // namespace zindra
