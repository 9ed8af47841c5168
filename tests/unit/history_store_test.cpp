// The run history on real SQLite files in a throw-away data folder.
#include "history/history_store.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "bridge/run_history.h"
#include "core/errors.h"
#include "core/json.h"
#include "history/sqlite_database.h"
#include "support/failure_of.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using namespace zindra;
using zindra::testing::failureOf;
using zindra::testing::ScopedEnv;
using zindra::testing::TempHome;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putFile(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

// A folder that does not exist counts as empty. The names are sorted because directory iteration
// has no fixed order.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The fixed values here are what other tests expect in the row: two videos give a videoCount of 2,
// "demo" sets the demo flag, and the brief is marked incomplete.
Json sessionJson(const std::string& id, const std::string& keyword = "空气炸锅") {
  return Json{{"id", id},
              {"country", "MY"},
              {"keyword", keyword},
              {"videos", Json::array({Json{{"id", "my1"}}, Json{{"id", "my2"}}})},
              {"brief", Json{{"incomplete", true}, {"markdown", "# " + id}}},
              {"dataMode", "demo"}};
}

// The row is computed from the same JSON that is stored as text, so both agree. The run carries no
// view.
StoredRun runOf(const std::string& id, double savedAt, const std::string& keyword = "空气炸锅") {
  const Json session = sessionJson(id, keyword);
  return StoredRun{runRowOf(session, savedAt), compactJson(session), std::nullopt};
}

// Joins the texts by hand, since building a JSON value first could change the stored bytes of a
// session. A comma is added once anything follows the opening bracket, so no runs give "[]" and
// two runs give "[{...},{...}]".
std::string archiveOf(const std::vector<StoredRun>& runs) {
  std::string text = "[";
  for (const StoredRun& run : runs) {
    if (text.size() > 1) text += ",";
    text += "{\"savedAt\":" + jsNumberText(run.row.savedAt) + ",\"session\":" + run.session + "}";
  }
  return text + "]";
}

std::vector<std::string> idsOf(HistoryStore& store) {
  std::vector<std::string> ids;
  for (const RunRow& row : store.list()) ids.push_back(row.id);
  return ids;
}

mode_t modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  // The mask drops the file type and leaves the permission bits, so a file private to its owner
  // gives 0600.
  return status.st_mode & 0777;
}

}  // namespace

TEST(HistoryStore, AFreshHomeReadsEmptyAndCreatesNothing) {
  TempHome home;
  HistoryStore store(home.dataDir());
  EXPECT_TRUE(store.list().empty());
  EXPECT_EQ(store.archiveText(), "[]");
  EXPECT_FALSE(store.find("research_a"));
  EXPECT_FALSE(store.remove("research_a"));
  EXPECT_EQ(store.version(), 0u);
  // Looks at the home itself, so none of the calls above may leave a file or a folder in it.
  EXPECT_TRUE(namesIn(home.dir()).empty());
}

TEST(HistoryStore, KeepsTheNewestThirtyRunsByteForByteAndMovesARecordedRunToTheTop) {
  TempHome home;
  HistoryStore store(home.dataDir());
  // Text the JSON writer would never make itself must still come back as it
  // went in.
  const StoredRun odd{runRowOf(sessionJson("research_odd"), 5), R"({"id":"research_odd","keyword":"x","n":1.50,"e":"\u00e9"})", std::nullopt};
  store.record(odd);
  // With the odd run this makes 31, one more than the history keeps. The odd run was recorded
  // first and is the one to go.
  for (int i = 1; i <= 30; ++i) store.record(runOf("research_" + std::to_string(i), 1000 + i));
  std::vector<std::string> ids = idsOf(store);
  ASSERT_EQ(ids.size(), 30u);
  EXPECT_EQ(ids.front(), "research_30");
  EXPECT_EQ(ids.back(), "research_1");
  EXPECT_FALSE(store.find("research_odd")) << "the 31st run pushes out the oldest";

  store.record(runOf("research_5", 9999));
  ids = idsOf(store);
  // Recording an id that is already kept replaces its entry, so the count stays at 30 and no other
  // run is pushed out.
  EXPECT_EQ(ids.size(), 30u);
  EXPECT_EQ(ids.front(), "research_5");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "research_5"), 1);
  const RunRow top = store.list().front();
  EXPECT_EQ(top.savedAt, 9999);
  EXPECT_EQ(top.keyword, "空气炸锅");
  EXPECT_EQ(top.country, "MY");
  EXPECT_TRUE(top.demo);
  EXPECT_TRUE(top.incomplete);
  EXPECT_EQ(top.videoCount, 2);

  // Its savedAt of 5 is earlier than that of any kept run, yet the run is found again. So the
  // order of recording, not the time, decides what drops off the end.
  store.record(odd);
  EXPECT_EQ(store.find("research_odd")->session, odd.session);
  EXPECT_EQ(modeOf(store.databasePath()), 0600u);
  // The write-ahead log holds run contents too and needs the same protection. `+=` appends to the
  // path as plain text; `/` would have made "-wal" a name inside a folder.
  EXPECT_EQ(modeOf(fs::path(store.databasePath()) += "-wal"), 0600u);
}

TEST(HistoryStore, AnArchiveTextGoesInAndComesBackInTheExchangeFormat) {
  TempHome home;
  HistoryStore store(home.dataDir());
  std::vector<StoredRun> forty;
  for (int i = 40; i >= 1; --i) forty.push_back(runOf("research_" + std::to_string(i), 1000 + i));
  std::string text = archiveOf(forty);
  // Entries the reader drops: no brief, a time that is a text, not an object.
  text.insert(1, R"({"savedAt":1,"session":{"id":"nobrief","keyword":"x","brief":""}},{"savedAt":"now","session":{"id":"t","keyword":"x","brief":{}}},7,)");
  // The dropped entries stand before the forty good ones and must not use up places: the 30 runs
  // kept are research_40 down to research_11.
  store.replaceWithArchive(text);
  const std::vector<StoredRun> kept(forty.begin(), forty.begin() + 30);
  EXPECT_EQ(store.archiveText(), archiveOf(kept));

  // The third text is nothing but spaces, which is no valid JSON either. Expecting the size as the
  // reason shows that the length is checked before parsing.
  struct Refusal {
    std::string text;
    std::string why;
  } refusals[] = {
      {"{\"a\":1}", "不是 JSON 列表"},
      {"[{", "不是有效的 JSON"},
      {std::string((std::size_t{64} << 20) + 1, ' '), "超过 64 MB"},
  };
  for (const Refusal& refusal : refusals) {
    auto failure = failureOf([&] { store.replaceWithArchive(refusal.text); });
    EXPECT_EQ(failure.code, "history_archive");
    EXPECT_NE(failure.message.find(refusal.why), std::string::npos) << failure;
    // Checked after each refusal: a text that is turned down must not have cleared the history
    // first.
    EXPECT_EQ(store.archiveText(), archiveOf(kept));
  }
}

// A history written by the first version of the schema, which kept no
// views, opens with every run as it was and takes new runs.
TEST(HistoryStore, AFirstFormatDatabaseIsBroughtUpToDate) {
  TempHome home;
  const StoredRun old = runOf("research_old", 1000);
  fs::create_directories(home.dataDir());
  {
    // The inner scope closes this connection before the store opens the same file.
    SqliteDatabase db(home.dataDir() / "history.db", SqliteOpen::readWrite);
    // `user_version` is SQLite's number for the application's own use, and here it marks the
    // format. The table has no place for a view, which is the difference the upgrade has to make
    // up.
    db.execute(R"(CREATE TABLE runs (
                    id TEXT PRIMARY KEY NOT NULL, position INTEGER NOT NULL UNIQUE, saved_at REAL NOT NULL,
                    keyword TEXT NOT NULL, country TEXT NOT NULL, demo INTEGER NOT NULL,
                    incomplete INTEGER NOT NULL, video_count INTEGER NOT NULL, session TEXT NOT NULL);
                  PRAGMA user_version = 1;)");
    // The literal columns repeat what runOf() gives for this run: demo 1, incomplete 1 and 2
    // videos. The session is bound as a parameter, so its quotes need no escaping.
    db.prepare("INSERT INTO runs VALUES ('research_old', 1, 1000, '空气炸锅', 'MY', 1, 1, 2, ?1)")
        .bind(1, old.session)
        .run();
  }
  HistoryStore store(home.dataDir());
  EXPECT_EQ(idsOf(store), std::vector<std::string>{"research_old"});
  std::optional<StoredRun> found = store.find("research_old");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->session, old.session);
  // A run from before views existed reads as having none, not as having an empty one.
  EXPECT_FALSE(found->view);
  store.record(StoredRun{runOf("research_new", 2000).row, runOf("research_new", 2000).session, StoredView{7, "{}"}});
  EXPECT_EQ(idsOf(store), (std::vector<std::string>{"research_new", "research_old"}));
  EXPECT_EQ(store.findView("research_new")->second->format, 7);
  // A separate read-only connection asks the file itself, which shows that the new format number
  // was really written and that later opens need no upgrade.
  EXPECT_EQ(SqliteDatabase(store.databasePath(), SqliteOpen::readOnly).integer("PRAGMA user_version"), 2);
}

// The first open of a folder that has an archive.json and no database
// imports it once and leaves the file as it was.
TEST(HistoryStore, ImportsAnExistingArchiveOnce) {
  std::vector<StoredRun> forty;
  for (int i = 40; i >= 1; --i) forty.push_back(runOf("research_" + std::to_string(i), 1000 + i));
  const std::string two = archiveOf({runOf("research_b", 2), runOf("research_a", 1)});
  std::string mixed = two;
  // The added entry has no brief, so it is skipped while the two after it are still imported.
  mixed.insert(1, R"({"savedAt":3,"session":{"id":"c","keyword":"x"}},)");
  struct Case {
    std::string name;
    std::string contents;  // of archive.json; empty: a link to /dev/zero
    bool viaLink;
    std::vector<std::string> ids;
    std::string notice;
    std::size_t sparseSize = 0;  // grown to this size without writing
  } cases[] = {
      {"valid", two, false, {"research_b", "research_a"}, "导入了 2 场研究；"},
      {"invalid entries", mixed, false, {"research_b", "research_a"}, "导入了 2 场研究，跳过 1 条"},
      {"forty entries", archiveOf(forty), false, {}, "导入了 30 场研究，跳过 10 条"},
      {"invalid UTF-8", "[\"caf\xE9\"]", false, {}, "不是有效的 UTF-8"},
      {"over 64 MB", "[", false, {}, "超过 64 MB", (std::size_t{64} << 20) + 1},
      {"not a list", "{\"savedAt\":1}", false, {}, "不是 JSON 列表"},
      {"a link to a valid archive", two, true, {"research_b", "research_a"}, "导入了 2 场研究；"},
      {"a link to a device", "", true, {}, "不是普通文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const fs::path archive = home.dataDir() / "archive.json";
    if (c.viaLink) {
      fs::create_directories(home.dataDir());
      // The target starts as the device; a case with contents puts a real file elsewhere and links
      // to that instead.
      fs::path target = "/dev/zero";
      if (!c.contents.empty()) {
        target = home.dir() / "elsewhere.json";
        putFile(target, c.contents);
      }
      fs::create_symlink(target, archive);
    } else {
      putFile(archive, c.contents);
      // Growing the file leaves a hole after the "[", so it reports 67108865 bytes while taking
      // next to no disk space.
      if (c.sparseSize > 0) fs::resize_file(archive, c.sparseSize);
    }
    HistoryStore store(home.dataDir());
    // Listing comes before takeNotices(), so the import is done by then, whether the store opens
    // its database when constructed or at first use.
    std::vector<std::string> ids = idsOf(store);
    // The table leaves the ids of this case empty instead of spelling out thirty of them; the
    // count and the first id are checked here.
    if (c.name == "forty entries") {
      ASSERT_EQ(ids.size(), 30u);
      EXPECT_EQ(ids.front(), "research_40");
    } else {
      EXPECT_EQ(ids, c.ids);
    }
    std::vector<std::string> notices = store.takeNotices();
    // Exactly one notice is due in every case, for an import that worked as well as for one that
    // was refused. Taking the notices also empties the list, as the next check but one shows.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(c.notice), std::string::npos) << notices[0];
    EXPECT_TRUE(store.takeNotices().empty());
    if (c.sparseSize > 0) {
      // Only the size is compared, which avoids reading 64 MB back. Links are left out of both
      // checks, since reading through the one to the device would never end.
      EXPECT_EQ(fs::file_size(archive), c.sparseSize);
    } else if (!c.viaLink) {
      EXPECT_EQ(readFile(archive), c.contents) << "the file stays as it was";
    }

    // Once the database exists the file is not read again.
    HistoryStore again(home.dataDir());
    // This also holds for the refused archives: the second store finds no runs and gives no
    // notice, so a failed import is not tried again.
    EXPECT_EQ(idsOf(again).size(), ids.size());
    EXPECT_TRUE(again.takeNotices().empty());
  }
}

TEST(HistoryStore, ADamagedDatabaseIsSetAsideAndAFreshOneStarted) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> damage;
  } cases[] = {
      {"not a database", [](const fs::path& db) { putFile(db, std::string(8192, 'x')); }},
      {"pages overwritten",
       [](const fs::path& db) {
         // Opening with both `in` and `out` keeps the existing contents; `out` alone would
         // truncate the file, and only the noise would be left.
         std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
         // Into the second page, whose place the header's page size gives
         // (big-endian at offset 16, 1 standing for 65536).
         unsigned char size[2] = {};
         file.seekg(16);
         file.read(reinterpret_cast<char*>(size), 2);
         // With the bytes 0x10 and 0x00, 16 << 8 | 0 gives 4096. 65536 does not fit into two
         // bytes, hence the special value.
         const std::streamoff pageSize = size[0] == 0 && size[1] == 1 ? 65536 : size[0] << 8 | size[1];
         // For pages of 4096 bytes the noise covers bytes 4112 to 7111, all inside the second
         // page. The file's header stays intact, so the file still looks like a database.
         file.seekp(pageSize + 16);
         const std::string noise(3000, '\xA5');
         file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    {
      HistoryStore store(home.dataDir());
      // The 300-letter keywords help the file grow to several pages, so that there is a second
      // page to damage. The scope ends the store before the file is changed beneath it.
      for (int i = 0; i < 40; ++i) store.record(runOf("research_" + std::to_string(i), i, std::string(300, 'k')));
    }
    c.damage(home.dataDir() / "history.db");
    // The damage shows on opening or in the check that runs before the
    // first change; either way nothing is written into the damaged file.
    HistoryStore store(home.dataDir());
    store.record(runOf("research_new", 1));
    EXPECT_EQ(idsOf(store), std::vector<std::string>{"research_new"});
    std::vector<std::string> notices = store.takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("history.db.damaged-"), std::string::npos) << notices[0];
    int aside = 0;
    for (const std::string& name : namesIn(home.dataDir())) {
      // SQLite's companion files may be moved along with the database; they are not counted, so
      // the sum is the number of databases set aside.
      aside += name.starts_with("history.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm");
    }
    EXPECT_EQ(aside, 1) << "the damaged file is kept beside the new one";
  }
}

// Whatever moment a kill catches a change in, the database opens whole and
// holds the list before the change or the one after it.
TEST(HistoryStore, AKilledChangeLeavesTheOldOrTheNewHistory) {
  TempHome home;
  // 6 MiB of padding in each run make a change last long enough for the kill to fall inside it.
  auto bigRun = [](const std::string& id, char fill) {
    Json session = sessionJson(id);
    session["padding"] = std::string(6 << 20, fill);
    return StoredRun{runRowOf(session, 1), compactJson(session), std::nullopt};
  };
  // The two lists differ in their ids and in their length, two runs against three, so a
  // half-applied change would equal neither.
  const std::string first = archiveOf({bigRun("research_a", 'a'), bigRun("research_b", 'b')});
  const std::string second = archiveOf({bigRun("research_c", 'c'), bigRun("research_d", 'd'), bigRun("research_e", 'e')});
  const std::string old = archiveOf({runOf("research_old", 1)});
  // The temporary store is gone at the end of this statement, before the fork. An open SQLite
  // connection must not be carried into a child process, which is why the child makes its own.
  HistoryStore(home.dataDir()).replaceWithArchive(old);
  for (int delayMs : {1, 20, 60, 150, 400}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HistoryStore store(home.dataDir());
      try {
        for (;;) {
          store.replaceWithArchive(first);
          store.replaceWithArchive(second);
        }
      } catch (...) {
      }
      ::_exit(1);
    }
    ::usleep(delayMs * 1000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writing process stopped by itself";
    // Opened only after the child has been collected, so this store meets whatever the killed
    // writer left on disk and has to recover from it without help.
    HistoryStore store(home.dataDir());
    const std::string now = store.archiveText();
    EXPECT_TRUE(now == old || now == first || now == second) << delayMs << " ms: " << now.size() << " bytes";
    // Reading the list could miss harm in pages it does not touch; quick_check goes through the
    // structure of the whole database and answers "ok" when it finds nothing wrong.
    EXPECT_EQ(SqliteDatabase(store.databasePath(), SqliteOpen::readOnly).text("PRAGMA quick_check"), "ok");
    EXPECT_TRUE(store.takeNotices().empty()) << "nothing was taken for damaged";
  }
}

TEST(HistoryStore, EachStoreSeesTheOthersChanges) {
  TempHome home;
  HistoryStore window(home.dataDir());
  HistoryStore serve(home.dataDir());
  // Taken while neither store has a database, so the first change of the number has to come from
  // the file being created by the other store.
  const std::uint64_t before = window.version();
  serve.record(runOf("research_serve", 1));
  const std::uint64_t afterServe = window.version();
  EXPECT_NE(afterServe, before) << "the database appeared";
  EXPECT_EQ(idsOf(window), std::vector<std::string>{"research_serve"});
  // The listing in between must not count as a change, or a caller that lists again whenever the
  // number moves would never come to rest.
  EXPECT_EQ(window.version(), afterServe) << "nothing changed since";

  const std::uint64_t serveBefore = serve.version();
  window.record(runOf("research_window", 2));
  // The number moves for a store's own change as well as for the other's: `window` did the writing
  // here, and both stores must report a new value.
  EXPECT_NE(window.version(), afterServe);
  EXPECT_NE(serve.version(), serveBefore);
  EXPECT_EQ(idsOf(serve), (std::vector<std::string>{"research_window", "research_serve"}));
  serve.remove("research_window");
  EXPECT_EQ(idsOf(window), std::vector<std::string>{"research_serve"});
}

namespace {

// Runs `body` in a child process that sees the data folder read-only: a
// read-only bind mount in a mount namespace of its own where that is
// allowed, else the folder's permissions (which root ignores). The child's
// exit status is the test's verdict: 0 passed, 77 could not be arranged.
int inReadOnlyFolder(const fs::path& folder, const std::function<bool()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    bool arranged = false;
    // The order matters. The namespace is split off and made private first, so that no mount
    // spreads to the rest of the system. Binding the folder onto itself then gives it a mount of
    // its own, which the last call can make read-only; a plain bind ignores that flag.
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
      arranged = true;
    } else if (::geteuid() != 0) {
      // The folder's missing write permission stops new files such as the log, and the next line
      // stops writing to the database file itself. Both are needed for a user other than root.
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
      fs::permissions(folder / "history.db", fs::perms::owner_read);
      arranged = true;
    }
    // Leaves by _exit, as the body's verdict does, so objects copied from the parent, such as its
    // TempHome, are not torn down in the child.
    if (!arranged) ::_exit(77);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A mount vanishes with the child's namespace, but changed permissions stay on the real folder,
  // so they are put back here whichever way was used.
  fs::permissions(folder, fs::perms::owner_all);
  if (fs::exists(folder / "history.db")) fs::permissions(folder / "history.db", fs::perms::owner_read | fs::perms::owner_write);
  // A child ended by a signal gives -1, which is neither a pass nor the 77 that means skip, so a
  // crash fails the test.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(HistoryStore, AReadOnlyFolderStillListsAndRefusesChangesClearly) {
  TempHome home;
  {
    // The scope closes this store before the fork, so the child starts with no inherited
    // connection.
    HistoryStore store(home.dataDir());
    store.record(runOf("research_a", 1));
    store.record(runOf("research_b", 2));
  }
  const int verdict = inReadOnlyFolder(home.dataDir(), [&] {
    HistoryStore store(home.dataDir());
    // Reading has to work in full, the order of the list and a single lookup alike, before the
    // refused change is tried.
    const bool lists = idsOf(store) == std::vector<std::string>{"research_b", "research_a"} && store.find("research_a");
    auto failure = failureOf([&] { store.record(runOf("research_c", 3)); });
    const bool refused = failure.code == "history_write" && failure.message.find("只读") != std::string::npos;
    const bool kept = idsOf(store).size() == 2;
    // Expectations that fail in the child would not reach the parent's results, so the details go
    // to stderr and only the exit status carries the verdict.
    if (!lists || !refused || !kept) std::fprintf(stderr, "lists %d refused %d (%s) kept %d\n", lists, refused, failure.message.c_str(), kept);
    return lists && refused && kept;
  });
  if (verdict == 77) GTEST_SKIP() << "no way here to make a folder read-only";
  EXPECT_EQ(verdict, 0);
  HistoryStore store(home.dataDir());
  EXPECT_EQ(idsOf(store).size(), 2u) << "the history is as it was";
}

TEST(HistoryStore, AFullDiskFailsTheRecordAndKeepsTheHistory) {
  TempHome home;
  fs::create_directories(home.dataDir());
  pid_t child = ::fork();
  if (child == 0) {
    // Lays an empty file system of 2 MiB over the data folder, visible only in this child's
    // namespace. The store must be opened after that, or it would use the real folder underneath.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", home.dataDir().c_str(), "tmpfs", 0, "size=2m") != 0) {
      ::_exit(77);
    }
    HistoryStore store(home.dataDir());
    store.record(runOf("research_small", 1));
    Json big = sessionJson("research_big");
    // 4 MiB of padding cannot fit into 2 MiB whatever else is stored, while the small run recorded
    // before it does.
    big["padding"] = std::string(4 << 20, 'x');
    auto failure = failureOf([&] { store.record(StoredRun{runRowOf(big, 2), compactJson(big), std::nullopt}); });
    const bool refused = failure.code == "history_write" && failure.message.find("磁盘已满") != std::string::npos;
    if (!refused) std::fprintf(stderr, "%s\n", failure.message.c_str());
    // A second store reads the files afresh, so the small run must have survived on disk and not
    // just in the first store's memory.
    HistoryStore again(home.dataDir());
    ::_exit(refused && idsOf(again) == std::vector<std::string>{"research_small"} ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status has a meaning only when the child ended by itself, so that is settled before
  // the value is compared.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no way here to mount a small file system";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A server's failure text may echo the key it was sent; the kept session
// never carries it.
TEST(RunHistory, MasksTheKeysInTheSessionItKeeps) {
  TempHome home;
  const std::string key = "sk-or-v1-0123456789abcdef";
  ScopedEnv env("ZINDRA_OPENROUTER_KEY", key);
  // This socket path does not exist, so a lookup over the session bus cannot reach a desktop
  // service of the machine running the test.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-zindra-bus");
  RunHistory runs(std::make_shared<HistoryStore>(home.dataDir()));
  ResearchSession session = sessionFromJson(sessionJson("research_k"));
  session.brief.gaps = {"模型失败：Invalid credentials: Bearer " + key};
  session.brief.markdown = "缺口：Bearer " + key;
  // Here the key follows "401" without the word Bearer, so masking what comes after that word
  // would not be enough.
  session.coverage = coverageFromJson(Json{{"terms", Json::array({Json{{"error", "401 " + key}}})}});
  // The reverse case: this token is not the configured key and can be recognised only by the words
  // in front of it.
  session.runCost = runCostFromJson(Json{{"notes", Json::array({"Authorization: Bearer abc.def"})}});
  // The brief opens the thread.
  session.messages = {SessionMessage{.role = "assistant", .content = session.brief.markdown},
                      SessionMessage{.role = "user", .content = "保修多久？"}};
  auto [kept, failure] = runs.record(session);
  EXPECT_FALSE(failure);
  // Read through a store of its own, so the checks below see the text that was saved, not the
  // session held in memory.
  const std::string stored = HistoryStore(home.dataDir()).find("research_k")->session;
  EXPECT_EQ(stored.find(key), std::string::npos) << stored;
  EXPECT_EQ(stored.find("abc.def"), std::string::npos) << stored;
  EXPECT_NE(stored.find("Invalid credentials: Bearer ***"), std::string::npos) << stored;
  // What record() returns and what open() reads back must agree, so the caller also gets the
  // masked texts and not the ones it passed in.
  EXPECT_EQ(runs.open("research_k").session.brief.gaps, kept.session.brief.gaps);
  EXPECT_EQ(kept.session.messages.front().content, "缺口：Bearer ***");

  // A thread a script stored that opens with a question keeps it: only what
  // each message says is masked, and nothing takes another's place.
  session.id = "research_q";
  session.messages = {SessionMessage{.role = "user", .content = "大家最抱怨什么？"},
                      SessionMessage{.role = "assistant", .content = "答复"}};
  // The first message is a question and differs from the brief's markdown. It has to come back
  // unchanged both from record() and from open().
  const KeptRun question = runs.record(session).first;
  EXPECT_EQ(question.session.messages.front().content, "大家最抱怨什么？");
  EXPECT_EQ(runs.open("research_q").session.messages.front().content, "大家最抱怨什么？");
}
