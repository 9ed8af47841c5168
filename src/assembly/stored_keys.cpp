/*
 * Reads the product's keys through one slot table that ties each stored name to an overriding
 * environment variable, and masks their current values in text.
 */
#include "assembly/stored_keys.h"

#include <cstdlib>

#include "core/secret_redaction.h"
#include "host/key_variables.h"
#include "host/secret_store.h"

namespace zindra {

const std::vector<KeySlot>& keySlots() {
  static const std::vector<KeySlot> slots = {
      {"openrouter", "openrouter_key", openRouterKeyVariable},
      {"tikhub", "tikhub_key", tikHubKeyVariable},
      {"custom-auth", "custom_mcp_auth", mcpAuthVariable},
  };
  return slots;
}

std::string storedKey(const std::string& secretName) {
  for (const KeySlot& slot : keySlots()) {
    if (secretName != slot.secret) continue;
    // A variable set to an empty string counts as unset, so the secret store is still consulted. A
    // name outside the table has no override and goes straight to the store.
    if (const char* value = std::getenv(slot.envName); value && *value) return value;
  }
  return getSecret(secretName).value_or("");
}

std::vector<std::string> storedKeyValues() {
  std::vector<std::string> values;
  for (const KeySlot& slot : keySlots()) {
    std::string value = storedKey(slot.secret);
    if (!value.empty()) values.push_back(std::move(value));
  }
  return values;
}

std::string redactStoredKeys(std::string_view text) { return redactSecrets(text, storedKeyValues()); }

}  // namespace zindra
