#pragma once
// The user's keys, held under a short name each: in the system's credential
// store, or in the owner-only fallback file when that store cannot take them.
#include <optional>
#include <string>

#include "host/credential_store.h"
#include "host/file_store_error.h"

namespace zindra {

// The secret stored under `key`, or nullopt when there is none. Never fails.
std::optional<std::string> getSecret(const std::string& key);
// Stores `value` under `key`; an empty value deletes the secret. Throws
// FileStoreError when the fallback file cannot be written, even when the
// credential store took the value. A fallback file that could not be read is
// moved aside, never written over; the answer is then the notice that says
// where it went.
std::optional<std::string> setSecret(const std::string& key, const std::string& value);

// The same over a given credential store.
std::optional<std::string> getSecret(CredentialStore& store, const std::string& key);
std::optional<std::string> setSecret(CredentialStore& store, const std::string& key, const std::string& value);

}  // namespace zindra
