#pragma once
// The three keys the product keeps in the secret store, and the variables
// that override them for scripts and tests.
#include <string>
#include <string_view>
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

// The three keys' values as they stand now (overrides included), the empty
// ones left out: what an error text must never carry.
std::vector<std::string> storedKeyValues();

// `text` with the stored keys and any bearer token masked (redactSecrets).
std::string redactStoredKeys(std::string_view text);

}  // namespace zindra
