/*
 * Builds the table that maps wire names to runnable commands, starting from the front door's own
 * and adding the others as its switches allow. History, comparison and engine commands are bound
 * to shared objects that all work on one RunHistory. The bound handlers hold those objects by
 * shared_ptr, so they live as long as the table or a copy of it.
 */
#include "bridge/command_table.h"

#include <memory>

#include "bridge/command_declarations.h"
#include "bridge/compare_commands.h"
#include "bridge/history_commands.h"
#include "bridge/host_commands.h"
#include "core/errors.h"
#include "host/data_paths.h"

namespace zindra {

namespace {

// An engine or history command fails with the one line the user reads and
// the failure's code; an argument error keeps its own wording.
template <typename Args>
std::function<Json(const Args&)> inUsersWords(std::function<Json(const Args&)> handler) {
  return [handler = std::move(handler)](const Args& args) -> Json {
    try {
      return handler(args);
    } catch (const CommandFailure&) {
      // Its text and code are already fit for the reply, and rewording would replace both. Faults
      // found while decoding the arguments do not pass here, since commandOf decodes before it
      // calls this handler.
      throw;
    } catch (...) {
      std::exception_ptr failure = std::current_exception();
      throw CommandFailure(userMessage(failure), errorCodeOf(failure));
    }
  };
}

template <typename Args, typename Commands>
void addEngineCommand(CommandTable& table, const CommandDeclaration<Args>& declaration,
                      std::shared_ptr<Commands> commands, Json (Commands::*member)(const Args&)) {
  // Each handler keeps its own share of `commands`, yet all of them call the same object. Worker
  // commands run on separate threads, so its members can be running at the same time.
  addCommand(table, declaration, inUsersWords<Args>([commands = std::move(commands), member](const Args& args) {
               return ((*commands).*member)(args);
             }));
}

}  // namespace

CommandTable commandTable(FrontDoor door) {
  // The door's own commands go in first; addCommand replaces an entry of the same name, so a later
  // one here would win.
  CommandTable table = std::move(door.own);
  addCommand(table, commands::getSecret, getSecretCommand);
  addCommand(table, commands::setSecret, setSecretCommand);
  addCommand(table, commands::detectClis, detectClisCommand);
  // The one host command wrapped here; what escapes the others reaches the dispatcher with the
  // exception's own text.
  addCommand(table, commands::probeCli, inUsersWords<ProbeCliArgs>(probeCliCommand));
  if (door.scripts) {
    addCommand(table, commands::runCliBrain, runCliBrainCommand);
    addCommand(table, commands::httpFetch, httpFetchCommand);
  }
  if (door.writesFiles) addCommand(table, commands::writeFile, writeFileCommand);

  auto runs = std::make_shared<RunHistory>(std::make_shared<HistoryStore>(dataRoot()));
  auto history = std::make_shared<HistoryCommands>(runs);
  addEngineCommand(table, commands::listRuns, history, &HistoryCommands::listRuns);
  addEngineCommand(table, commands::openRun, history, &HistoryCommands::openRun);
  addEngineCommand(table, commands::deleteRun, history, &HistoryCommands::deleteRun);
  addEngineCommand(table, commands::exportBrief, history, &HistoryCommands::exportBrief);
  addEngineCommand(table, commands::historyVersion, history, &HistoryCommands::historyVersion);
  addEngineCommand(table, commands::loadArchive, history, &HistoryCommands::loadArchive);
  addEngineCommand(table, commands::saveArchive, history, &HistoryCommands::saveArchive);
  auto comparisons = std::make_shared<CompareCommands>(runs);
  addEngineCommand(table, commands::compareRuns, comparisons, &CompareCommands::compareRuns);
  addEngineCommand(table, commands::estimateThemePairing, comparisons, &CompareCommands::estimateThemePairing);
  // Without a sink the table ends here, abort_run included, and past this point `engineEvents` is
  // known to hold a value to move from.
  if (!door.engineEvents) return table;

  auto engine = std::make_shared<EngineCommands>(std::move(*door.engineEvents), runs);
  addEngineCommand(table, commands::expandWordPack, engine, &EngineCommands::expandWordPack);
  addEngineCommand(table, commands::runResearch, engine, &EngineCommands::runResearch);
  addEngineCommand(table, commands::estimateRun, engine, &EngineCommands::estimateRun);
  addEngineCommand(table, commands::abortRun, engine, &EngineCommands::abortRun);
  addEngineCommand(table, commands::askFollowUp, engine, &EngineCommands::askFollowUp);
  addEngineCommand(table, commands::probeSource, engine, &EngineCommands::probeSource);
  addEngineCommand(table, commands::modelCatalog, engine, &EngineCommands::modelCatalog);
  addEngineCommand(table, commands::reportModel, engine, &EngineCommands::reportModel);
  return table;
}

}  // namespace zindra
