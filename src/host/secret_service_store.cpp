// The credential store on Linux desktops: the freedesktop Secret Service
// (GNOME Keyring, KWallet) through libsecret. The library, and the GLib stack
// under it, is loaded on first use: every terminal command would otherwise
// pay for loading it at start-up, and a machine without it still works, on
// the fallback file.
#include <dlfcn.h>
#include <libsecret/secret.h>

#include "host/credential_store.h"

namespace zindra {

namespace {

struct LibSecret {
  decltype(&g_hash_table_new) hashTableNew = nullptr;
  decltype(&g_hash_table_insert) hashTableInsert = nullptr;
  decltype(&g_hash_table_unref) hashTableUnref = nullptr;
  GHashFunc strHash = nullptr;
  GEqualFunc strEqual = nullptr;
  decltype(&g_error_free) errorFree = nullptr;
  decltype(&secret_password_lookupv_sync) lookup = nullptr;
  decltype(&secret_password_free) passwordFree = nullptr;
  decltype(&secret_password_storev_sync) store = nullptr;
  decltype(&secret_password_clearv_sync) clear = nullptr;
  bool loaded = false;
};

template <typename F>
bool bind(void* library, const char* name, F& target) {
  target = reinterpret_cast<F>(dlsym(library, name));
  return target != nullptr;
}

// Null when the library cannot be loaded; the store then counts as unreachable.
const LibSecret* libSecret() {
  static const LibSecret api = [] {
    LibSecret api;
    void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return api;
    api.loaded = bind(library, "g_hash_table_new", api.hashTableNew) &&
                 bind(library, "g_hash_table_insert", api.hashTableInsert) &&
                 bind(library, "g_hash_table_unref", api.hashTableUnref) && bind(library, "g_str_hash", api.strHash) &&
                 bind(library, "g_str_equal", api.strEqual) && bind(library, "g_error_free", api.errorFree) &&
                 bind(library, "secret_password_lookupv_sync", api.lookup) &&
                 bind(library, "secret_password_free", api.passwordFree) &&
                 bind(library, "secret_password_storev_sync", api.store) &&
                 bind(library, "secret_password_clearv_sync", api.clear);
    return api;
  }();
  return api.loaded ? &api : nullptr;
}

const SecretSchema* zindraSchema() {
  // The item's own label is left out of matching: only service and account
  // identify it, as on the other platforms.
  static const SecretSchema schema = {
      credentialService,
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  return &schema;
}

// The attributes that name one item; the strings are borrowed from the
// caller and must outlive the table.
class ItemAttributes {
 public:
  ItemAttributes(const LibSecret& api, const std::string& account)
      : api_(api), table_(api.hashTableNew(api.strHash, api.strEqual)) {
    api.hashTableInsert(table_, const_cast<char*>("service"), const_cast<char*>(credentialService));
    api.hashTableInsert(table_, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  }
  ItemAttributes(const ItemAttributes&) = delete;
  ItemAttributes& operator=(const ItemAttributes&) = delete;
  ~ItemAttributes() { api_.hashTableUnref(table_); }
  GHashTable* get() const { return table_; }

 private:
  const LibSecret& api_;
  GHashTable* table_;
};

// Any error means the store is unreachable or refusing; its text is dropped
// unread, since nothing about a secret may reach a log.
bool succeeded(const LibSecret& api, GError* error) {
  if (!error) return true;
  api.errorFree(error);
  return false;
}

class SecretServiceStore final : public CredentialStore {
 public:
  std::optional<std::string> lookup(const std::string& account) override {
    const LibSecret* api = libSecret();
    if (!api) return std::nullopt;
    ItemAttributes attributes(*api, account);
    GError* error = nullptr;
    gchar* password = api->lookup(zindraSchema(), attributes.get(), nullptr, &error);
    if (!succeeded(*api, error) || !password) return std::nullopt;
    std::string value(password);
    api->passwordFree(password);  // wipes the copy libsecret held
    return value;
  }

  bool store(const std::string& account, const std::string& value) override {
    // The password functions take C strings and would cut the value short.
    if (value.find('\0') != std::string::npos) return false;
    const LibSecret* api = libSecret();
    if (!api) return false;
    ItemAttributes attributes(*api, account);
    const std::string label = std::string("Zindra: ") + account;
    GError* error = nullptr;
    gboolean stored = api->store(zindraSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                 value.c_str(), nullptr, &error);
    return succeeded(*api, error) && stored;
  }

  bool clear(const std::string& account) override {
    const LibSecret* api = libSecret();
    if (!api) return false;
    ItemAttributes attributes(*api, account);
    GError* error = nullptr;
    // FALSE without an error only says that there was nothing to delete.
    api->clear(zindraSchema(), attributes.get(), nullptr, &error);
    return succeeded(*api, error);
  }
};

}  // namespace

std::unique_ptr<CredentialStore> systemCredentialStore() { return std::make_unique<SecretServiceStore>(); }

}  // namespace zindra
