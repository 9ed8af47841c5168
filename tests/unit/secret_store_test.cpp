// The rules between the credential store and the fallback file, over a fake
// store, and the whole path with the Secret Service out of reach.
#include "host/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "host/secret_fallback_file.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using zindra::FileStoreError;
using zindra::getSecret;
using zindra::setSecret;
using zindra::testing::ScopedEnv;
using zindra::testing::TempHome;

namespace {

// A credential store that either works or cannot be reached at all.
class FakeCredentialStore : public zindra::CredentialStore {
 public:
  explicit FakeCredentialStore(bool reachable) : reachable(reachable) {}

  // An unreachable store and an unknown account both answer nullopt, so a caller cannot tell them
  // apart from the result.
  std::optional<std::string> lookup(const std::string& account) override {
    if (!reachable) return std::nullopt;
    auto found = items.find(account);
    return found == items.end() ? std::nullopt : std::optional(found->second);
  }
  // The result says whether the value was kept; false leaves items as they were.
  bool store(const std::string& account, const std::string& value) override {
    if (reachable) items[account] = value;
    return reachable;
  }
  // Clearing an account that is not there still returns true while the store is reachable.
  bool clear(const std::string& account) override {
    if (reachable) items.erase(account);
    return reachable;
  }

  // Public so that a test can cut the store off midway; items keeps its contents meanwhile and can
  // be inspected directly.
  bool reachable;
  std::map<std::string, std::string> items;
};

// Reads in binary so that contents compare byte for byte. A file that cannot be opened gives an
// empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putFile(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

// The mask drops the file type bits and keeps the permission bits, so a regular file's 0100600
// becomes 0600. A path that cannot be read gives 0, which no check for 0600 accepts.
mode_t permissionsOf(const fs::path& path) {
  struct stat status{};
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// Turns the outcome into text, so one comparison covers both whether the set failed and what it
// said. Exceptions other than FileStoreError pass through and fail the test.
std::string setSecretError(zindra::CredentialStore& store, const std::string& key, const std::string& value) {
  try {
    setSecret(store, key, value);
  } catch (const FileStoreError& error) {
    return error.what();
  }
  return "(no error)";
}

}  // namespace

TEST(SecretStore, WorkingStoreKeepsTheSecretOutOfTheFile) {
  TempHome home;
  FakeCredentialStore store(true);
  EXPECT_EQ(getSecret(store, "tikhub_key"), std::nullopt);
  setSecret(store, "tikhub_key", "th-123");
  EXPECT_EQ(store.items.at("tikhub_key"), "th-123");
  EXPECT_EQ(getSecret(store, "tikhub_key"), "th-123");
  // The file is written even so, and holds nothing.
  EXPECT_EQ(readFile(home.dataDir() / "secrets.json"), "{}");
  EXPECT_EQ(permissionsOf(home.dataDir() / "secrets.json"), 0600);
}

// With store returning false, both values must land in the file, the second save keeping what the
// first one wrote.
TEST(SecretStore, UnreachableStoreSendsTheSecretToAnOwnerOnlyFile) {
  TempHome home;
  FakeCredentialStore store(false);
  setSecret(store, "tikhub_key", "th-123");
  setSecret(store, "custom_mcp_auth", "Bearer 密钥");
  // The exact text fixes the format: keys in sorted order although tikhub_key was set first,
  // two-space indentation, Chinese characters unescaped and no newline at the end.
  EXPECT_EQ(readFile(home.dataDir() / "secrets.json"),
            "{\n  \"custom_mcp_auth\": \"Bearer 密钥\",\n  \"tikhub_key\": \"th-123\"\n}");
  EXPECT_EQ(permissionsOf(home.dataDir() / "secrets.json"), 0600);
  EXPECT_EQ(getSecret(store, "custom_mcp_auth"), "Bearer 密钥");
}

TEST(SecretStore, EarlierFileValueIsReadThenMovesIntoTheStore) {
  TempHome home;
  putFile(home.dataDir() / "secrets.json", R"({"openrouter_key": "sk-old", "tikhub_key": "th-old"})");
  FakeCredentialStore store(true);
  EXPECT_EQ(getSecret(store, "openrouter_key"), "sk-old");
  setSecret(store, "openrouter_key", "sk-new");
  EXPECT_EQ(store.items.at("openrouter_key"), "sk-new");
  // The file's old openrouter_key is dropped once the store has the new one, while tikhub_key,
  // which was not set, remains.
  EXPECT_EQ(zindra::loadSecretFallback(), (zindra::SecretMap{{"tikhub_key", "th-old"}}));
}

TEST(SecretStore, EmptyStoredValueIsPassedOver) {
  TempHome home;
  putFile(home.dataDir() / "secrets.json", R"({"tikhub_key": "th-file"})");
  FakeCredentialStore store(true);
  // Put straight into the map, because setSecret would take the empty value as a delete. The
  // lookup then finds an item, but an empty one, and the file's value is used.
  store.items["tikhub_key"] = "";
  EXPECT_EQ(getSecret(store, "tikhub_key"), "th-file");
}

// An empty value is a delete, and an unreachable store must not keep the file's copy from being
// removed.
TEST(SecretStore, EmptyValueDeletesFromBothStores) {
  for (bool reachable : {true, false}) {
    TempHome home;
    putFile(home.dataDir() / "secrets.json", R"({"tikhub_key": "th-file", "openrouter_key": "sk"})");
    FakeCredentialStore store(true);
    store.items["tikhub_key"] = "th-store";
    store.reachable = reachable;
    setSecret(store, "tikhub_key", "");
    store.reachable = true;
    // A reachable store erases the item, count 0. An unreachable one refuses the clear and still
    // holds "th-store", count 1. The file loses tikhub_key in both cases and keeps openrouter_key.
    EXPECT_EQ(store.items.count("tikhub_key"), reachable ? 0u : 1u);
    EXPECT_EQ(zindra::loadSecretFallback(), (zindra::SecretMap{{"openrouter_key", "sk"}}));
  }
}

// One member of the wrong type costs that member alone.
TEST(SecretStore, ABadMemberIsPassedOverAndTheOthersKept) {
  struct Case {
    const char* contents;
    zindra::SecretMap readable;
  };
  const Case cases[] = {
      {R"({"openrouter_key": "sk-or-v1-abc", "tikhub_key": null})", {{"openrouter_key", "sk-or-v1-abc"}}},
      {R"({"tikhub_key": "th", "n": 1, "list": ["x"], "custom_mcp_auth": {"a": "b"}})", {{"tikhub_key", "th"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    TempHome home;
    putFile(home.dataDir() / "secrets.json", c.contents);
    // Unreachable, so the values read and saved below can only come from the file.
    FakeCredentialStore store(false);
    EXPECT_EQ(zindra::loadSecretFallback(), c.readable);
    // A member of the wrong type is not damage; that flag is for a file that is no JSON object as
    // a whole, and it decides whether the next save moves the file aside.
    EXPECT_FALSE(zindra::readSecretFallback().damaged);
    for (const auto& [name, value] : c.readable) EXPECT_EQ(getSecret(store, name), value);
    // The next save keeps them.
    EXPECT_EQ(setSecret(store, "custom_mcp_auth", "Token abc"), std::nullopt);
    // In the second case custom_mcp_auth was an object and so unreadable. After the save it is a
    // string, and the expected map is tikhub_key "th" plus custom_mcp_auth "Token abc".
    zindra::SecretMap expected = c.readable;
    expected["custom_mcp_auth"] = "Token abc";
    EXPECT_EQ(zindra::loadSecretFallback(), expected);
  }
}

// A file that is not a JSON object at all (cut short, say) reads as empty,
// and the next save moves it aside instead of writing over the keys a person
// may still recover from it.
TEST(SecretStore, AFileThatDoesNotParseIsMovedAsideNotWrittenOver) {
  // The array and the quoted string are valid JSON but not objects, so they count as damaged just
  // like the cut-off text and the empty file.
  for (const char* contents : {R"({"openrouter_key": "sk-or-v1-abc", "tikhub_key": "th-)", R"(["tikhub_key", "th"])",
                               "{not json", "\"th\"", ""}) {
    SCOPED_TRACE(contents);
    TempHome home;
    const fs::path file = home.dataDir() / "secrets.json";
    putFile(file, contents);
    FakeCredentialStore store(false);
    EXPECT_EQ(getSecret(store, "tikhub_key"), std::nullopt);
    // Still damaged after the getSecret above: reading leaves the file in place, and only a save
    // moves it.
    EXPECT_TRUE(zindra::readSecretFallback().damaged);

    // The returned notice is how the caller learns that a file was moved; an ordinary save returns
    // nullopt.
    const std::optional<std::string> notice = setSecret(store, "openrouter_key", "sk");
    EXPECT_EQ(zindra::loadSecretFallback(), (zindra::SecretMap{{"openrouter_key", "sk"}}));
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(home.dataDir())) {
      // rfind with position 0 can match only at the start of the name, which makes this a prefix
      // test. The rest of the name is left open.
      if (entry.path().filename().string().rfind("secrets.json.damaged-", 0) == 0) aside.push_back(entry.path());
    }
    // Stops here on any other count, since aside[0] is read next.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), contents);
    ASSERT_TRUE(notice.has_value());
    EXPECT_NE(notice->find("已原样挪到 " + aside[0].string()), std::string::npos) << *notice;
    // The next save has nothing to move.
    EXPECT_EQ(setSecret(store, "tikhub_key", "th"), std::nullopt);
  }
}

// The store is written before the file, so a file error is thrown after the secret has already
// been kept there.
TEST(SecretStore, UnwritableFileFailsTheSetWithoutUndoingTheStore) {
  TempHome home;
  // The data directory would have to be made inside a plain file.
  putFile(home.dir() / "data-file", "");
  ScopedEnv xdg("XDG_DATA_HOME", (home.dir() / "data-file").string());
  FakeCredentialStore store(true);
  // The path is asked for after XDG_DATA_HOME is overridden, so it names the place under the plain
  // file. Error 20 is ENOTDIR.
  const std::string refusal = "没法写入 " + zindra::secretFallbackPath().string() + "（Not a directory (os error 20)）";
  EXPECT_EQ(setSecretError(store, "tikhub_key", "th"), refusal);
  EXPECT_EQ(store.items.at("tikhub_key"), "th");
  store.reachable = false;
  EXPECT_EQ(setSecretError(store, "tikhub_key", "th"), refusal);
  // With the store cut off and no file written, nothing can be read, although the map still holds
  // "th" from the first set.
  EXPECT_EQ(getSecret(store, "tikhub_key"), std::nullopt);
}

TEST(SecretStore, ReadOnlyDataDirectoryIsDenied) {
  // Root bypasses the permission bits, so the write below would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root is never denied";
  TempHome home;
  fs::create_directories(home.dataDir());
  // Read and search remain, only writing is taken away: the directory can be looked into, but no
  // file can be created in it.
  fs::permissions(home.dataDir(), fs::perms::owner_read | fs::perms::owner_exec);
  FakeCredentialStore store(false);
  EXPECT_EQ(setSecretError(store, "tikhub_key", "th"),
            "没法写入 " + zindra::secretFallbackPath().string() + "（Permission denied (os error 13)）");
  // Reached even when the check above fails, since EXPECT_EQ does not end the test, so the
  // directory gets its write permission back.
  fs::permissions(home.dataDir(), fs::perms::owner_all);
}

// The real Secret Service client, pointed at a bus that does not exist: every
// call must fail over to the file without touching any keyring.
TEST(SecretStoreUnreachable, FallsBackToTheFile) {
  TempHome home;
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-zindra-bus");
  EXPECT_EQ(getSecret("tikhub_key"), std::nullopt);
  setSecret("tikhub_key", "th-123");
  EXPECT_EQ(getSecret("tikhub_key"), "th-123");
  EXPECT_EQ(permissionsOf(home.dataDir() / "secrets.json"), 0600);
  setSecret("tikhub_key", "");
  EXPECT_EQ(getSecret("tikhub_key"), std::nullopt);
  // Deleting the last secret leaves an empty object behind, not a missing file.
  EXPECT_EQ(readFile(home.dataDir() / "secrets.json"), "{}");
}
