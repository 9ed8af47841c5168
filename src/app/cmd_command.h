#pragma once
#include <string>

namespace CLI {
class App;
}

namespace zindra {

struct CmdCommandOptions {
  std::string name;
  std::string argsJson = "{}";
};

CLI::App* addCmdCommand(CLI::App& app, CmdCommandOptions& options);

// Prints the result as one line of compact JSON and answers 0, or prints the
// error text on stderr and answers 1.
int runCmdCommand(const CmdCommandOptions& options);

}  // namespace zindra
