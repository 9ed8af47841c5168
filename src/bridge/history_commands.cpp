#include "bridge/history_commands.h"

#include "core/errors.h"

namespace zindra {

Json HistoryCommands::listRuns(const NoArguments&) {
  HistoryStore& store = runs_->store();
  Json rows = Json::array();
  for (const RunRow& row : store.list()) rows.push_back(writeFields(row));
  return Json{{"runs", std::move(rows)}, {"version", store.version()}, {"notices", store.takeNotices()}};
}

Json HistoryCommands::openRun(const RunIdArgs& args) { return runs_->openView(args.id); }

Json HistoryCommands::deleteRun(const RunIdArgs& args) {
  runs_->remove(args.id);
  return nullptr;
}

Json HistoryCommands::exportBrief(const RunIdArgs& args) { return runs_->open(args.id).session.brief.markdown; }

Json HistoryCommands::historyVersion(const NoArguments&) { return runs_->store().version(); }

Json HistoryCommands::loadArchive(const NoArguments&) { return runs_->store().archiveText(); }

Json HistoryCommands::saveArchive(const SaveArchiveArgs& args) {
  runs_->store().replaceWithArchive(args.contents);
  return nullptr;
}

}  // namespace zindra
