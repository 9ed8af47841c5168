#include "bridge/command_table.h"

#include <memory>

#include "bridge/host_commands.h"
#include "core/errors.h"

namespace zindra {

namespace {

using EngineMember = Json (EngineCommands::*)(const Json&);

// An engine command fails with the one line the user reads and the failure's
// code; an argument error keeps its own wording.
Command engineCommand(CommandRun run, std::shared_ptr<EngineCommands> engine, EngineMember member) {
  return Command{run, [engine = std::move(engine), member](const Json& args) -> Json {
                   try {
                     return ((*engine).*member)(args);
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
  table["detect_clis"] = {CommandRun::quick, detectClisCommand};
  table["run_cli_brain"] = {CommandRun::worker, runCliBrainCommand};
  table["http_fetch"] = {CommandRun::worker, httpFetchCommand};
  if (door.writesFiles) table["write_file"] = {CommandRun::quick, writeFileCommand};
  table["load_archive"] = {CommandRun::quick, loadArchiveCommand};
  table["save_archive"] = {CommandRun::quick, saveArchiveCommand};
  if (!door.engineEvents) return table;

  auto engine = std::make_shared<EngineCommands>(std::move(*door.engineEvents));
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
