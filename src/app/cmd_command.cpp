#include "app/cmd_command.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <iostream>

#include "app/terminal_text.h"
#include "bridge/command_table.h"

namespace zindra {

CLI::App* addCmdCommand(CLI::App& app, CmdCommandOptions& options) {
  CLI::App* cmd = app.add_subcommand("cmd", "Run one bridge command and print its JSON result");
  cmd->add_option("name", options.name, "Command name, e.g. load_archive")->required();
  cmd->add_option("json", options.argsJson, "The arguments as one JSON object")->capture_default_str();
  return cmd;
}

int runCmdCommand(const CmdCommandOptions& options) {
  // Every command a script may want, the engine's included; a run's
  // progress events have nowhere to go here and are dropped.
  Dispatcher dispatcher(commandTable(FrontDoor{
      .writesFiles = true,
      .scripts = true,
      .engineEvents = EventSink([](const std::string&, const Json&) {}),
  }));
  CommandOutcome outcome = dispatcher.callWithArgumentText(options.name, options.argsJson);
  // The error's code is for forms; a script reads the exit status.
  if (auto* error = std::get_if<CommandError>(&outcome)) {
    std::cerr << forOutput(STDERR_FILENO, error->text) << "\n";
    return 1;
  }
  std::cout << forOutput(STDOUT_FILENO, compactJson(std::get<Json>(outcome))) << "\n";
  return 0;
}

}  // namespace zindra
