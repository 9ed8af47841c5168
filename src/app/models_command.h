#pragma once
namespace CLI {
class App;
}

namespace zindra {

struct ModelsCommandOptions {
  bool json = false;
};

// Adds `models` to the command line; the options are filled on parse.
CLI::App* addModelsCommand(CLI::App& app, ModelsCommandOptions& options);

// Prints the OpenRouter models the picker would offer, grouped, the default
// marked. Exit status 0; 1 when the live list could not be had, after
// printing the built-in list in its place.
int runModelsCommand(const ModelsCommandOptions& options);

}  // namespace zindra
