#include "app/cmd_command.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <iostream>

#include "app/terminal_text.h"

#include "bridge/dispatcher.h"
#include "bridge/host_commands.h"

namespace zindra {

CLI::App* addCmdCommand(CLI::App& app, CmdCommandOptions& options) {
  CLI::App* cmd = app.add_subcommand("cmd", "Run one bridge command and print its JSON result");
  cmd->add_option("name", options.name, "Command name, e.g. load_archive")->required();
  cmd->add_option("json", options.argsJson, "The arguments as one JSON object")->capture_default_str();
  return cmd;
}

int runCmdCommand(const CmdCommandOptions& options) {
  Json args;
  try {
    args = parseJson(options.argsJson);
  } catch (const std::exception&) {
    std::cerr << forOutput(STDERR_FILENO, "invalid arguments for command " + options.name + ": not JSON") << "\n";
    return 1;
  }
  CommandTable table;
  addHostCommands(table);
  Dispatcher dispatcher(std::move(table));
  CommandOutcome outcome = dispatcher.call(options.name, args);
  if (auto* error = std::get_if<CommandError>(&outcome)) {
    std::cerr << forOutput(STDERR_FILENO, error->text) << "\n";
    return 1;
  }
  std::cout << forOutput(STDOUT_FILENO, compactJson(std::get<Json>(outcome))) << "\n";
  return 0;
}

}  // namespace zindra
