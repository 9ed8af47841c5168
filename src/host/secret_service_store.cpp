// The credential store on Linux desktops: the freedesktop Secret Service
// (GNOME Keyring, KWallet) through libsecret.
#include <libsecret/secret.h>

#include "host/credential_store.h"

namespace zindra {

namespace {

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
  explicit ItemAttributes(const std::string& account) : table_(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table_, const_cast<char*>("service"), const_cast<char*>(credentialService));
    g_hash_table_insert(table_, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  }
  ItemAttributes(const ItemAttributes&) = delete;
  ItemAttributes& operator=(const ItemAttributes&) = delete;
  ~ItemAttributes() { g_hash_table_unref(table_); }
  GHashTable* get() const { return table_; }

 private:
  GHashTable* table_;
};

// Any error means the store is unreachable or refusing; its text is dropped
// unread, since nothing about a secret may reach a log.
bool succeeded(GError* error) {
  if (!error) return true;
  g_error_free(error);
  return false;
}

class SecretServiceStore final : public CredentialStore {
 public:
  std::optional<std::string> lookup(const std::string& account) override {
    ItemAttributes attributes(account);
    GError* error = nullptr;
    gchar* password = secret_password_lookupv_sync(zindraSchema(), attributes.get(), nullptr, &error);
    if (!succeeded(error) || !password) return std::nullopt;
    std::string value(password);
    secret_password_free(password);  // wipes the copy libsecret held
    return value;
  }

  bool store(const std::string& account, const std::string& value) override {
    // The password functions take C strings and would cut the value short.
    if (value.find('\0') != std::string::npos) return false;
    ItemAttributes attributes(account);
    const std::string label = std::string("Zindra: ") + account;
    GError* error = nullptr;
    gboolean stored = secret_password_storev_sync(zindraSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                                  label.c_str(), value.c_str(), nullptr, &error);
    return succeeded(error) && stored;
  }

  bool clear(const std::string& account) override {
    ItemAttributes attributes(account);
    GError* error = nullptr;
    // FALSE without an error only says that there was nothing to delete.
    secret_password_clearv_sync(zindraSchema(), attributes.get(), nullptr, &error);
    return succeeded(error);
  }
};

}  // namespace

std::unique_ptr<CredentialStore> systemCredentialStore() { return std::make_unique<SecretServiceStore>(); }

}  // namespace zindra
