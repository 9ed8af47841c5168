// The secret store against a real Secret Service. Runs only inside the
// private keyring that tests/scripts/with_keyring.sh starts, never against
// the developer's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "host/secret_fallback_file.h"
#include "host/secret_store.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using zindra::getSecret;
using zindra::setSecret;
using zindra::testing::TempHome;

namespace {

// Each test gets a fresh TempHome and a handle on the system credential store. A skip in SetUp
// keeps the test body from running, so the bodies use home_ and keychain_ without checking them.
class SecretStoreKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* flag = std::getenv("ZINDRA_TEST_KEYRING");
    // The null check comes first because a string_view must not be built from a null pointer.
    // GTEST_SKIP returns at once, so neither the home nor the store is made outside the private
    // keyring.
    if (!flag || std::string_view(flag) != "1") GTEST_SKIP() << "needs the private keyring of with_keyring.sh";
    home_.emplace();
    keychain_ = zindra::systemCredentialStore();
  }

  fs::path fallbackFile() const { return home_->dataDir() / "secrets.json"; }

  std::optional<TempHome> home_;
  std::unique_ptr<zindra::CredentialStore> keychain_;
};

}  // namespace

TEST_F(SecretStoreKeyring, SetSecretGoesToTheKeychainAndNotTheFile) {
  setSecret("tikhub_key", "th-keyring-1");
  // Asks the keychain directly, since getSecret would give the same answer from a value left in
  // the file.
  EXPECT_EQ(keychain_->lookup("tikhub_key"), "th-keyring-1");
  EXPECT_EQ(getSecret("tikhub_key"), "th-keyring-1");
  EXPECT_TRUE(zindra::loadSecretFallback().empty());
  EXPECT_TRUE(fs::exists(fallbackFile()));

  // Replacing keeps one item with the new value.
  setSecret("tikhub_key", "th-keyring-2");
  EXPECT_EQ(getSecret("tikhub_key"), "th-keyring-2");
  // The keychain item is not part of the temporary home, so it is removed here rather than left
  // for the tests that reuse this account.
  setSecret("tikhub_key", "");
}

TEST_F(SecretStoreKeyring, EarlierFileValueMovesIntoTheKeychain) {
  fs::create_directories(home_->dataDir());
  std::ofstream(fallbackFile()) << R"({"openrouter_key": "sk-old", "tikhub_key": "th-old"})";
  EXPECT_EQ(getSecret("openrouter_key"), "sk-old");
  setSecret("openrouter_key", "sk-old");
  EXPECT_EQ(keychain_->lookup("openrouter_key"), "sk-old");
  // Only the key that was set leaves the file; the other stays until it is set itself.
  EXPECT_EQ(zindra::loadSecretFallback(), (zindra::SecretMap{{"tikhub_key", "th-old"}}));
  setSecret("openrouter_key", "");
}

TEST_F(SecretStoreKeyring, EmptyValueRemovesFromBothStores) {
  // The two stores hold different values, so a delete that missed one would show up as "Bearer a"
  // or "Bearer b".
  ASSERT_TRUE(keychain_->store("custom_mcp_auth", "Bearer a"));
  fs::create_directories(home_->dataDir());
  std::ofstream(fallbackFile()) << R"({"custom_mcp_auth": "Bearer b"})";
  setSecret("custom_mcp_auth", "");
  EXPECT_EQ(keychain_->lookup("custom_mcp_auth"), std::nullopt);
  EXPECT_EQ(getSecret("custom_mcp_auth"), std::nullopt);
  // Deleting what is not there is no error.
  setSecret("custom_mcp_auth", "");
  EXPECT_EQ(getSecret("custom_mcp_auth"), std::nullopt);
}

TEST_F(SecretStoreKeyring, EmptyKeychainValueIsPassedOver) {
  // Stored directly, because setSecret treats an empty value as a delete.
  ASSERT_TRUE(keychain_->store("tikhub_key", ""));
  EXPECT_EQ(keychain_->lookup("tikhub_key"), "");
  fs::create_directories(home_->dataDir());
  std::ofstream(fallbackFile()) << R"({"tikhub_key": "th-file"})";
  EXPECT_EQ(getSecret("tikhub_key"), "th-file");
  keychain_->clear("tikhub_key");
}
