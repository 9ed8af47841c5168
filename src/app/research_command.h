#pragma once
#include <string>

#include "research/run_limits.h"

namespace CLI {
class App;
}

namespace zindra {

struct ResearchCommandOptions {
  std::string keyword;
  std::string market = "MY";
  std::string brain = "demo";
  std::string model;
  std::string source = "mock";
  std::string mcpUrl;
  bool json = false;
  std::string outFile;
  bool estimate = false;  // print what the run would take and run nothing
  int parallel = defaultParallelCalls;  // calls in flight at once, 1..8
};

// Adds `research` to the command line; the options are filled on parse.
CLI::App* addResearchCommand(CLI::App& app, ResearchCommandOptions& options);

// Exit status: 0 complete brief, 4 incomplete brief, 1 no session, 2 usage.
int runResearchCommand(const ResearchCommandOptions& options);

}  // namespace zindra
