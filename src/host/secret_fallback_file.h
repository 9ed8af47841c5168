#pragma once
// "secrets.json": where a secret goes when the credential store cannot take
// it. Files of earlier versions may hold every secret and are still read.
#include <filesystem>
#include <map>
#include <string>

namespace zindra {

using SecretMap = std::map<std::string, std::string>;

// dataRoot()/"secrets.json".
std::filesystem::path secretFallbackPath();

// The file's secrets; empty when the file is missing, unreadable, not JSON,
// or not an object whose members are all texts.
SecretMap loadSecretFallback();

// Replaces the file whole with `secrets`, readable by its owner alone, and
// creates the data directory when missing. Throws FileStoreError.
void saveSecretFallback(const SecretMap& secrets);

}  // namespace zindra
