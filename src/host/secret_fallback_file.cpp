#include "host/secret_fallback_file.h"

#include <fstream>
#include <iterator>

#include "core/json.h"
#include "host/atomic_file.h"
#include "host/data_paths.h"

namespace zindra {

std::filesystem::path secretFallbackPath() { return dataRoot() / "secrets.json"; }

SecretMap loadSecretFallback() {
  std::ifstream in(secretFallbackPath(), std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {};
  Json document;
  try {
    document = parseJson(text);
  } catch (const std::exception&) {
    return {};
  }
  if (!document.is_object()) return {};
  SecretMap secrets;
  for (const auto& [name, value] : document.items()) {
    if (!value.is_string()) return {};
    secrets[name] = value.get<std::string>();
  }
  return secrets;
}

void saveSecretFallback(const SecretMap& secrets) {
  Json document = Json::object();
  for (const auto& [name, value] : secrets) document[name] = value;
  writeFileAtomically(secretFallbackPath(), prettyJson(document), FileAccess::ownerOnly);
}

}  // namespace zindra
