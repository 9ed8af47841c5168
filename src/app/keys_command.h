#pragma once
#include <string>

namespace CLI {
class App;
}

namespace zindra {

struct KeysCommandOptions {
  std::string name;  // with `set`: openrouter, tikhub or custom-auth
};

// Adds `keys set NAME` and `keys status`; returns the two sub-commands.
std::pair<CLI::App*, CLI::App*> addKeysCommand(CLI::App& app, KeysCommandOptions& options);

// Reads the value from stdin (without echo on a terminal) and stores it; an
// empty value deletes the key. Never prints the value.
int runKeysSet(const KeysCommandOptions& options);
// Which keys are stored, never their values.
int runKeysStatus();

}  // namespace zindra
