#pragma once
// The three keys the product keeps in the secret store, and the variables
// that override them for scripts and tests.
#include <string>
#include <vector>

namespace zindra {

struct KeySlot {
  const char* name;     // as typed on the command line
  const char* secret;   // the secret store's name, shared with the app
  const char* envName;  // the variable that overrides it
};

const std::vector<KeySlot>& keySlots();

// The override variable when set and not empty, else the secret store's
// value, else empty. Never printed.
std::string storedKey(const std::string& secretName);

}  // namespace zindra
