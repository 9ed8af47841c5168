#pragma once
#include <string>

namespace CLI {
class App;
}

namespace zindra {

struct CompareCommandOptions {
  std::string a;
  std::string b;
  bool pairThemes = false;  // the optional model step
  std::string brain = "demo";
  std::string model;
};

CLI::App* addCompareCommand(CLI::App& app, CompareCommandOptions& options);

// Prints the comparison of two stored runs as Markdown. Exit status: 0
// printed, 1 a run is missing or the model step failed (the reason on
// stderr), 2 usage.
int runCompareCommand(const CompareCommandOptions& options);

}  // namespace zindra
