/*
 * Builds the command line, parses it, and passes control to the one sub-command given, or to the
 * desktop window when there is none. Each sub-command is registered together with an options
 * struct local to runCli, and its run function reads that struct after the parse. Refused input
 * ends with status 2 before any command runs.
 */
#include "app/cli.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <utility>

#include "app/cli_errors.h"
#include "app/cmd_command.h"
#include "app/compare_command.h"
#include "app/gtk/desktop_launcher.h"
#include "app/keys_command.h"
#include "app/models_command.h"
#include "app/research_command.h"
#include "app/serve_command.h"
#include "core/text.h"

namespace zindra {

int runCli(int argc, char** argv) {
  CLI::App app{"Zindra: TikTok Shop research for Malaysia and Singapore sellers"};
  app.set_version_flag("--version", "zindra 0.1.0");
  useChineseParseErrors(app);
  // No sub-command opens the desktop window.
  app.require_subcommand(0, 1);
  DesktopOptions desktop;
  app.add_option("--screenshot", desktop.screenshotPath,
                 "Write a PNG of the window once the interface is ready, then exit");

  // CLI11 keeps references to the bound fields and writes them during parse, so these structs must
  // outlive that call.
  ResearchCommandOptions research;
  CLI::App* researchCommand = addResearchCommand(app, research);
  CmdCommandOptions cmd;
  CLI::App* cmdCommand = addCmdCommand(app, cmd);
  CompareCommandOptions compare;
  CLI::App* compareCommand = addCompareCommand(app, compare);
  KeysCommandOptions keys;
  auto [keysSet, keysStatus] = addKeysCommand(app, keys);
  ModelsCommandOptions models;
  CLI::App* modelsCommand = addModelsCommand(app, models);
  ServeCommandOptions serve;
  CLI::App* serveCommand = addServeCommand(app, serve);

  // With a filter, get_subcommands searches every registered sub-command, so this works before
  // parsing; the const overload fits the const pointer that `named` takes.
  auto isCommand = [&](const std::string& name) {
    auto named = [&](const CLI::App* sub) { return sub->get_name() == name; };
    return !std::as_const(app).get_subcommands(named).empty();
  };
  // CLI11 would only say that a command is required; name the stray word.
  if (argc > 1 && argv[1][0] != '-' && !isCommand(argv[1])) {
    std::cerr << "zindra：没有命令" << quotedInput(argv[1]) << "。\n用 --help 查看用法。\n";
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version also arrive as ParseError, with code 0; CLI11's other codes, such as
    // 106 for a missing argument, become 2.
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  if (researchCommand->parsed()) return runResearchCommand(research);
  if (cmdCommand->parsed()) return runCmdCommand(cmd);
  if (compareCommand->parsed()) return runCompareCommand(compare);
  if (keysSet->parsed()) return runKeysSet(keys);
  if (keysStatus->parsed()) return runKeysStatus();
  if (modelsCommand->parsed()) return runModelsCommand(models);
  if (serveCommand->parsed()) return runServeCommand(serve);
  // Without a filter, only parsed sub-commands are listed.
  if (app.get_subcommands().empty()) return launchDesktopApp(desktop);
  return 2;
}

}  // namespace zindra
