#include "bridge/command_table.h"

#include <memory>

#include "bridge/compare_commands.h"
#include "bridge/history_commands.h"
#include "bridge/host_commands.h"
#include "core/errors.h"
#include "host/data_paths.h"

namespace zindra {

namespace {

// An engine or history command fails with the one line the user reads and
// the failure's code; an argument error keeps its own wording.
template <typename Commands>
Command engineCommand(CommandRun run, std::shared_ptr<Commands> commands, Json (Commands::*member)(const Json&)) {
  return Command{run, [commands = std::move(commands), member](const Json& args) -> Json {
                   try {
                     return ((*commands).*member)(args);
                   } catch (const CommandFailure&) {
                     throw;
                   } catch (...) {
                     std::exception_ptr failure = std::current_exception();
                     throw CommandFailure(userMessage(failure), errorCodeOf(failure));
                   }
                 }};
}

}  // namespace

CommandTable commandTable(FrontDoor door) {
  CommandTable table = std::move(door.own);
  table["get_secret"] = {CommandRun::quick, getSecretCommand};
  table["set_secret"] = {CommandRun::quick, setSecretCommand};
  // A login shell looks the tools up: a worker, so the quick commands
  // behind it do not wait.
  table["detect_clis"] = {CommandRun::worker, detectClisCommand};
  table["run_cli_brain"] = {CommandRun::worker, runCliBrainCommand};
  table["http_fetch"] = {CommandRun::worker, httpFetchCommand};
  if (door.writesFiles) table["write_file"] = {CommandRun::quick, writeFileCommand};

  // The history serialises its own changes, so its commands run on workers
  // and never queue behind a slow quick one at start-up.
  auto runs = std::make_shared<RunHistory>(std::make_shared<HistoryStore>(dataRoot()));
  auto history = std::make_shared<HistoryCommands>(runs);
  table["list_runs"] = engineCommand(CommandRun::worker, history, &HistoryCommands::listRuns);
  table["open_run"] = engineCommand(CommandRun::worker, history, &HistoryCommands::openRun);
  table["delete_run"] = engineCommand(CommandRun::worker, history, &HistoryCommands::deleteRun);
  table["export_brief"] = engineCommand(CommandRun::worker, history, &HistoryCommands::exportBrief);
  table["history_version"] = engineCommand(CommandRun::worker, history, &HistoryCommands::historyVersion);
  table["load_archive"] = engineCommand(CommandRun::worker, history, &HistoryCommands::loadArchive);
  table["save_archive"] = engineCommand(CommandRun::worker, history, &HistoryCommands::saveArchive);
  auto comparisons = std::make_shared<CompareCommands>(runs);
  table["compare_runs"] = engineCommand(CommandRun::worker, comparisons, &CompareCommands::compareRuns);
  table["estimate_theme_pairing"] =
      engineCommand(CommandRun::worker, comparisons, &CompareCommands::estimateThemePairing);
  if (!door.engineEvents) return table;

  auto engine = std::make_shared<EngineCommands>(std::move(*door.engineEvents), runs);
  table["expand_word_pack"] = engineCommand(CommandRun::worker, engine, &EngineCommands::expandWordPack);
  table["run_research"] = engineCommand(CommandRun::worker, engine, &EngineCommands::runResearch);
  table["estimate_run"] = engineCommand(CommandRun::worker, engine, &EngineCommands::estimateRun);
  table["abort_run"] = engineCommand(CommandRun::quick, engine, &EngineCommands::abortRun);
  table["ask_follow_up"] = engineCommand(CommandRun::worker, engine, &EngineCommands::askFollowUp);
  table["probe_source"] = engineCommand(CommandRun::worker, engine, &EngineCommands::probeSource);
  table["model_catalog"] = engineCommand(CommandRun::worker, engine, &EngineCommands::modelCatalog);
  table["report_model"] = engineCommand(CommandRun::worker, engine, &EngineCommands::reportModel);
  return table;
}

}  // namespace zindra
