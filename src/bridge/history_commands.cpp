#include "bridge/history_commands.h"

#include "bridge/arguments.h"
#include "core/errors.h"

namespace zindra {

Json HistoryCommands::listRuns(const Json& json) {
  Arguments args("list_runs", json);
  HistoryStore& store = runs_->store();
  Json rows = Json::array();
  for (const RunRow& row : store.list()) rows.push_back(writeFields(row));
  return Json{{"runs", std::move(rows)}, {"version", store.version()}, {"notices", store.takeNotices()}};
}

Json HistoryCommands::openRun(const Json& json) {
  Arguments args("open_run", json);
  return runView(runs_->open(args.text("id")));
}

Json HistoryCommands::deleteRun(const Json& json) {
  Arguments args("delete_run", json);
  runs_->remove(args.text("id"));
  return nullptr;
}

Json HistoryCommands::exportBrief(const Json& json) {
  Arguments args("export_brief", json);
  return runs_->open(args.text("id")).session.brief.markdown;
}

Json HistoryCommands::historyVersion(const Json& json) {
  Arguments args("history_version", json);
  return runs_->store().version();
}

Json HistoryCommands::loadArchive(const Json& json) {
  Arguments args("load_archive", json);
  return runs_->store().archiveText();
}

Json HistoryCommands::saveArchive(const Json& json) {
  Arguments args("save_archive", json);
  runs_->store().replaceWithArchive(args.text("contents"));
  return nullptr;
}

}  // namespace zindra
