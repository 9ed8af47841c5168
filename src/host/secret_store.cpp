#include "host/secret_store.h"

#include "host/secret_fallback_file.h"

namespace zindra {

std::optional<std::string> getSecret(CredentialStore& store, const std::string& key) {
  // An empty item stands for no secret, so the file gets its say.
  if (auto value = store.lookup(key); value && !value->empty()) return value;
  SecretMap fallback = loadSecretFallback();
  if (auto found = fallback.find(key); found != fallback.end()) return found->second;
  return std::nullopt;
}

std::optional<std::string> setSecret(CredentialStore& store, const std::string& key, const std::string& value) {
  bool storeTookIt = false;
  if (value.empty()) {
    store.clear(key);  // a failure changes nothing: the file loses the key either way
  } else {
    storeTookIt = store.store(key, value);
  }
  SecretFallback read = readSecretFallback();
  SecretMap& fallback = read.secrets;
  // A file that could not be read may still hold keys a person can recover
  // by hand; the new file must not take its place.
  std::optional<std::string> notice;
  if (read.damaged) {
    const std::filesystem::path aside = moveSecretFallbackAside();
    notice = secretFallbackPath().filename().string() + " 读不懂（可能被截断或改坏了），已原样挪到 " + aside.string() +
             "；里面的 Key 要重新保存。";
  }
  // The file holds a secret only while the credential store cannot; this is
  // also how values left there by earlier versions move into the store.
  if (!value.empty() && !storeTookIt) {
    fallback[key] = value;
  } else {
    fallback.erase(key);
  }
  // Written even when unchanged, so the data directory and the file exist
  // after every call.
  saveSecretFallback(fallback);
  return notice;
}

std::optional<std::string> getSecret(const std::string& key) {
  auto store = systemCredentialStore();
  return getSecret(*store, key);
}

std::optional<std::string> setSecret(const std::string& key, const std::string& value) {
  auto store = systemCredentialStore();
  return setSecret(*store, key, value);
}

}  // namespace zindra
