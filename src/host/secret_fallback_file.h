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

struct SecretFallback {
  // Every member whose value is a text; a member of any other type is
  // passed over without costing the others.
  SecretMap secrets;
  // The file is there but is no JSON object (cut short, say, or unreadable):
  // nothing could be read from it, and it must not be written over.
  bool damaged = false;
};

SecretFallback readSecretFallback();
// The secrets alone.
SecretMap loadSecretFallback();

// Replaces the file whole with `secrets`, readable by its owner alone, and
// creates the data directory when missing. Throws FileStoreError.
void saveSecretFallback(const SecretMap& secrets);

// Renames a damaged file to "secrets.json.damaged-{seconds}" (with a
// counter when that is taken) beside it, so that a later save cannot lose
// what it still holds; answers the new path. Throws FileStoreError.
std::filesystem::path moveSecretFallbackAside();

}  // namespace zindra
