#pragma once
#include <string>
#include <vector>

#include "brains/brain_factory.h"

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

// The brains the terminal names: demo, openrouter, and the local tools by
// their own names; and the setting the engine knows each by.
const std::vector<std::string>& terminalBrainNames();
BrainSetting terminalBrainSetting(const std::string& brain, const std::string& model);

// Adds `research` to the command line; the options are filled on parse.
CLI::App* addResearchCommand(CLI::App& app, ResearchCommandOptions& options);

// Exit status: 0 complete brief, 4 incomplete brief, 1 no session, 2 usage.
int runResearchCommand(const ResearchCommandOptions& options);

}  // namespace zindra
