/*
 * Answers the history commands through the shared RunHistory. Views, opening and deletion use its
 * own methods, which also reach runs the store could not take, while rows, the version and the
 * archive come straight from the store.
 */
#include "bridge/history_commands.h"

#include "core/errors.h"

namespace zindra {

Json HistoryCommands::listRuns(const ListRunsArgs& args) {
  HistoryStore& store = runs_->store();
  const std::vector<RunRow> listed = store.list();
  Json rows = Json::array();
  for (const RunRow& row : listed) rows.push_back(writeFields(row));
  Json answer{{"runs", std::move(rows)}, {"version", store.version()}, {"notices", store.takeNotices()}};
  if (args.withNewest && !listed.empty()) {
    try {
      answer["newest"] = runs_->openView(listed.front().id);
    } catch (...) {
      // Left out: the window then opens the run by itself, and that answer
      // says what is wrong with it.
    }
  }
  return answer;
}

Json HistoryCommands::openRun(const RunIdArgs& args) { return runs_->openView(args.id); }

Json HistoryCommands::deleteRun(const RunIdArgs& args) {
  // The result is ignored, so deleting an id that does not exist also answers null.
  runs_->remove(args.id);
  return nullptr;
}

// Needs the session itself, hence open and not openView.
Json HistoryCommands::exportBrief(const RunIdArgs& args) { return runs_->open(args.id).session.brief.markdown; }

Json HistoryCommands::historyVersion(const NoArguments&) { return runs_->store().version(); }

Json HistoryCommands::loadArchive(const NoArguments&) { return runs_->store().archiveText(); }

Json HistoryCommands::saveArchive(const SaveArchiveArgs& args) {
  runs_->store().replaceWithArchive(args.contents);
  return nullptr;
}

}  // namespace zindra
