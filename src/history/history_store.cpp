#include "history/history_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "core/errors.h"
#include "core/helpers.h"
#include "core/records.h"
#include "core/text.h"
#include "history/archive_entries.h"
#include "history/integrity_check.h"
#include "history/sqlite_database.h"
#include "host/atomic_file.h"
#include "host/file_store.h"
#include "host/file_store_error.h"

namespace zindra {

namespace fs = std::filesystem;

namespace {

// Each step takes the schema from its position's version to the next; a
// database is brought up to date step by step. Later versions append here.
constexpr SqlText migrations[] = {
    R"(CREATE TABLE runs (
         id TEXT PRIMARY KEY NOT NULL,
         position INTEGER NOT NULL UNIQUE,
         saved_at REAL NOT NULL,
         keyword TEXT NOT NULL,
         country TEXT NOT NULL,
         demo INTEGER NOT NULL,
         incomplete INTEGER NOT NULL,
         video_count INTEGER NOT NULL,
         session TEXT NOT NULL
       );
       PRAGMA user_version = 1;)",
    R"(ALTER TABLE runs ADD COLUMN view TEXT;
       ALTER TABLE runs ADD COLUMN view_format INTEGER NOT NULL DEFAULT 0;
       PRAGMA user_version = 2;)",
};
constexpr std::int64_t schemaVersion = std::size(migrations);

// Another front door holds the write lock for a moment at most; a record
// waits that long rather than fail.
constexpr int busyTimeoutMs = 5000;

const char* const archiveName = "archive.json";

// The log's size at which its pages are copied back into the file.
constexpr std::int64_t walCheckpointBytes = std::int64_t{16} << 20;

// Why a change could not be made; the change in question adds its lead.
struct ChangeRefused {
  std::string why;
};

[[noreturn]] void refuseChange(std::string why) { throw ChangeRefused{std::move(why)}; }

std::string whyOf(const SqliteError& error) {
  switch (error.code()) {
    case SQLITE_FULL:
      return "磁盘已满（" + std::string(error.what()) + "）";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
      return "数据文件夹不可写（" + std::string(error.what()) + "）";
    default:
      return error.what();
  }
}

// Runs a change; one that fails throws ZindraError "history_write" whose
// message is `lead` and why, and leaves the history as it was.
template <typename Change>
void changing(std::string_view lead, Change&& change) {
  try {
    change();
  } catch (const ChangeRefused& refused) {
    throw ZindraError("history_write", std::string(lead) + refused.why);
  } catch (const SqliteError& error) {
    throw ZindraError("history_write", std::string(lead) + whyOf(error));
  }
}

bool canWrite(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

// Anything at the path, a dangling link included.
bool isThere(const fs::path& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0;
}

// "20261217-031558", local time.
std::string timeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Owner-only from its first byte, whatever the umask; SQLite gives its
// journal files the same mode as the database.
void createPrivateFile(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throwOsError(errno);
  int result = ::fchmod(fd, 0600);
  int error = errno;
  ::close(fd);
  if (result != 0) throwOsError(error);
}

void configure(SqliteDatabase& db) {
  db.busyTimeout(busyTimeoutMs);
  if (db.readOnly()) return;
  // A run's session is a megabyte or two of overflow pages. At 4 KiB a page,
  // putting them into the log took half of a record's time; at 64 KiB it
  // takes a third of that, for about half a megabyte more in a full history.
  // Only a file with no page yet takes the size; a history made with smaller
  // pages keeps them.
  db.execute("PRAGMA page_size = 65536");
  db.execute("PRAGMA journal_mode = WAL");
  // SQLite's default counts pages (1000), which at 64 KiB would let the log
  // grow to 64 MiB beside the file before it is copied back.
  db.walAutocheckpoint(static_cast<int>(walCheckpointBytes / db.integer("PRAGMA page_size")));
  // In WAL mode this still never leaves a damaged file; a power cut may take
  // back the last run recorded, but no record waits for the disk.
  db.execute("PRAGMA synchronous = NORMAL");
  // Debian's library zeroes every page a delete frees, which doubled what
  // each record writes (its cut of the oldest run frees a megabyte of
  // pages). FAST zeroes what is written anyway; the freed pages are taken by
  // the next run recorded, and the file is the user's alone (0600).
  db.execute("PRAGMA secure_delete = FAST");
}


void insertRun(SqliteDatabase& db, const StoredRun& run, std::int64_t position) {
  auto insert = db.prepare(
      "INSERT INTO runs (id, position, saved_at, keyword, country, demo, incomplete, video_count, session, view,"
      " view_format) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  insert.bind(1, run.row.id)
      .bind(2, position)
      .bind(3, run.row.savedAt)
      .bind(4, run.row.keyword)
      .bind(5, run.row.country)
      .bind(6, std::int64_t{run.row.demo})
      .bind(7, std::int64_t{run.row.incomplete})
      .bind(8, static_cast<std::int64_t>(run.row.videoCount))
      .bind(9, run.session)
      .bind(11, run.view ? run.view->format : 0);
  if (run.view) insert.bind(10, run.view->json);
  insert.run();
}

std::optional<StoredView> viewAt(const SqliteStatement& statement, int column) {
  if (statement.isNull(column)) return std::nullopt;
  return StoredView{statement.integer(column + 1), std::string(statement.text(column))};
}

RunRow rowAt(const SqliteStatement& statement) {
  return RunRow{
      .id = std::string(statement.text(0)),
      .savedAt = statement.real(1),
      .keyword = std::string(statement.text(2)),
      .country = std::string(statement.text(3)),
      .demo = statement.integer(4) != 0,
      .incomplete = statement.integer(5) != 0,
      .videoCount = static_cast<double>(statement.integer(6)),
  };
}

// The valid entries of an archive as runs, the first historyLimit with
// distinct ids; `skipped` counts the rest.
std::vector<StoredRun> runsOfArchive(const ArchiveReading& reading, std::size_t& skipped) {
  std::vector<StoredRun> runs;
  skipped = reading.dropped;
  for (const ArchiveEntry& entry : reading.entries) {
    const std::string id = entry.session["id"].get<std::string>();
    bool duplicate = false;
    for (const StoredRun& run : runs) duplicate = duplicate || run.row.id == id;
    if (duplicate || runs.size() == static_cast<std::size_t>(historyLimit)) {
      ++skipped;
      continue;
    }
    runs.push_back(StoredRun{runRowOf(entry.session, entry.savedAt), compactJson(entry.session), std::nullopt});
  }
  return runs;
}

// Inside the caller's transaction.
void writeRuns(SqliteDatabase& db, const std::vector<StoredRun>& runs) {
  db.execute("DELETE FROM runs");
  auto position = static_cast<std::int64_t>(runs.size());
  for (const StoredRun& run : runs) insertRun(db, run, position--);
}

}  // namespace

RunRow runRowOf(const ResearchSession& session, double savedAt) {
  return RunRow{
      .id = session.id,
      .savedAt = savedAt,
      .keyword = session.keyword,
      .country = session.country,
      .demo = isDemoSession(session),
      .incomplete = session.brief.incomplete,
      .videoCount = static_cast<double>(session.videos.size()),
  };
}

RunRow runRowOf(const Json& session, double savedAt) { return runRowOf(sessionFromJson(session), savedAt); }

HistoryStore::HistoryStore(fs::path directory) : directory_(std::move(directory)) {}

HistoryStore::~HistoryStore() {
  if (waitingViews_.empty() || !check_) return;
  // Closing is the last chance for the views of runs opened meanwhile.
  if (!check_->awaitDamage()) writeWaitingViews();
}

void HistoryStore::setAside(const std::string& why) {
  check_.reset();
  db_.reset();
  const fs::path path = databasePath();
  fs::path aside = path;
  aside += ".damaged-" + timeStamp();
  // A second damaged file within the same second must not replace the first.
  for (int n = 2; isThere(aside); ++n) {
    aside = path;
    aside += ".damaged-" + timeStamp() + "-" + std::to_string(n);
  }
  std::error_code error;
  fs::rename(path, aside, error);
  if (error) {
    throw ZindraError("history_damaged",
                      "本地历史库 " + path.string() + " 损坏（" + why + "），也没法移开：" + error.message());
  }
  // Its journal belongs to it and goes along, so the fresh database does
  // not pick it up.
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path journal = path;
    journal += suffix;
    fs::path journalAside = aside;
    journalAside += suffix;
    fs::rename(journal, journalAside, error);
  }
  notices_.push_back("本地历史库损坏（" + why + "），已移到 " + aside.string() + "，另起了一个新的。");
}

void HistoryStore::openExisting() {
  const fs::path path = databasePath();
  const bool writable = canWrite(directory_) && canWrite(path);
  try {
    if (writable) {
      db_ = std::make_unique<SqliteDatabase>(path, SqliteOpen::readWrite);
    } else {
      try {
        db_ = std::make_unique<SqliteDatabase>(path, SqliteOpen::readOnly);
        db_->integer("PRAGMA user_version");
      } catch (const SqliteError& error) {
        if (error.isDamage()) throw;
        // No room for the log's index beside it: the file alone is read.
        db_ = std::make_unique<SqliteDatabase>(path, SqliteOpen::immutable);
      }
    }
    configure(*db_);
    readOnly_ = db_->readOnly();
    const std::int64_t version = db_->integer("PRAGMA user_version");
    if (version > schemaVersion) {
      readOnly_ = true;
      notices_.push_back("本地历史库来自更新版本的 Zindra（格式 " + std::to_string(version) + "），这一版只读，不往里写。");
    } else if (version < schemaVersion) {
      if (readOnly_) {
        db_.reset();
        throw ZindraError("history_read", "本地历史库格式太旧，数据文件夹又只读，没法读取。");
      }
      migrate(*db_);
    }
    check_ = std::make_unique<IntegrityCheck>(path);
  } catch (const SqliteError& error) {
    if (!error.isDamage()) throw;
    setAside(error.what());
  }
}

// Brings the schema up to date in one transaction. The connection that
// makes the tables also imports archive.json in it, so that of several
// front doors starting at once exactly one imports.
void HistoryStore::migrate(SqliteDatabase& db) {
  SqliteTransaction transaction(db);
  const std::int64_t version = db.integer("PRAGMA user_version");
  for (std::int64_t step = version; step < schemaVersion; ++step) db.execute(migrations[step]);
  if (version == 0 && isThere(directory_ / archiveName)) importArchive(db);
  transaction.commit();
}

void HistoryStore::createFresh() {
  try {
    createDirectories(directory_);
    createPrivateFile(databasePath());
  } catch (const FileStoreError& error) {
    if (isThere(databasePath())) {
      // Another front door made it a moment ago.
    } else if (!isThere(directory_ / archiveName)) {
      refuseChange(error.what());
    } else {
      // The old history still shows, from memory, in a folder that takes
      // no new file.
      db_ = std::make_unique<SqliteDatabase>();
      readOnly_ = true;
      migrate(*db_);
      return;
    }
  }
  auto db = std::make_unique<SqliteDatabase>(databasePath(), SqliteOpen::readWrite);
  configure(*db);
  migrate(*db);
  db_ = std::move(db);
  readOnly_ = false;
}

void HistoryStore::importArchive(SqliteDatabase& db) {
  const fs::path archive = directory_ / archiveName;
  std::string text;
  try {
    text = readRegularFile(archive, archiveSizeLimit);
    if (!isValidUtf8(text)) {
      notices_.push_back("archive.json 不是有效的 UTF-8 文本，没有导入；文件原样留着。");
      return;
    }
    std::size_t skipped = 0;
    std::vector<StoredRun> runs = runsOfArchive(readArchiveEntries(text), skipped);
    writeRuns(db, runs);
    std::string line = "从 archive.json 导入了 " + std::to_string(runs.size()) + " 场研究";
    if (skipped > 0) {
      line += "，跳过 " + std::to_string(skipped) + " 条（无效、重复或超出 " + std::to_string(historyLimit) + " 场）";
    }
    notices_.push_back(line + "；文件原样留着。");
  } catch (const SqliteError&) {
    throw;
  } catch (const std::exception& error) {
    notices_.push_back(std::string("archive.json 没有导入：") + error.what());
  }
}

void HistoryStore::open(bool create) {
  if (db_) return;
  if (isThere(databasePath())) openExisting();
  // No database, or a damaged one just set aside: a fresh one when there is
  // something to keep.
  if (!db_ && (create || isThere(directory_ / archiveName))) createFresh();
  if (db_) seenDataVersion_ = db_->integer("PRAGMA data_version");
}

SqliteDatabase* HistoryStore::readable() {
  open(false);
  if (auto damage = check_ ? check_->damageFound() : std::nullopt) {
    setAside(*damage);
    open(false);
  }
  return db_.get();
}

SqliteDatabase& HistoryStore::writable() {
  open(true);
  // Nothing is written into a file before its check has passed.
  if (auto damage = check_ ? check_->awaitDamage() : std::nullopt) {
    setAside(*damage);
    open(true);
  }
  if (readOnly_) refuseChange("数据文件夹 " + directory_.string() + " 只读");
  return *db_;
}

void HistoryStore::noteOwnChange() { ++version_; }

bool HistoryStore::checkPassed() { return !check_ || check_->passed(); }

template <typename Result, typename Read>
Result HistoryStore::reading(Result empty, Read&& read) {
  SqliteDatabase* db = readable();
  if (!db) return empty;
  try {
    return read(*db);
  } catch (const SqliteError& error) {
    if (!error.isDamage()) throw;
    setAside(error.what());
    return empty;
  }
}

std::vector<RunRow> HistoryStore::list() {
  std::lock_guard lock(mutex_);
  return reading(std::vector<RunRow>{}, [](SqliteDatabase& db) {
    std::vector<RunRow> rows;
    auto statement = db.prepare(
        "SELECT id, saved_at, keyword, country, demo, incomplete, video_count FROM runs ORDER BY position DESC");
    while (statement.step()) rows.push_back(rowAt(statement));
    return rows;
  });
}

std::optional<StoredRun> HistoryStore::find(const std::string& id) {
  std::lock_guard lock(mutex_);
  return reading(std::optional<StoredRun>{}, [&](SqliteDatabase& db) -> std::optional<StoredRun> {
    auto statement = db.prepare(
        "SELECT id, saved_at, keyword, country, demo, incomplete, video_count, session, view, view_format FROM runs"
        " WHERE id = ?1");
    statement.bind(1, id);
    if (!statement.step()) return std::nullopt;
    return StoredRun{rowAt(statement), std::string(statement.text(7)), viewAt(statement, 8)};
  });
}

std::optional<std::pair<RunRow, std::optional<StoredView>>> HistoryStore::findView(const std::string& id) {
  using Found = std::optional<std::pair<RunRow, std::optional<StoredView>>>;
  std::lock_guard lock(mutex_);
  return reading(Found{}, [&](SqliteDatabase& db) -> Found {
    auto statement = db.prepare(
        "SELECT id, saved_at, keyword, country, demo, incomplete, video_count, view, view_format FROM runs"
        " WHERE id = ?1");
    statement.bind(1, id);
    if (!statement.step()) return std::nullopt;
    return std::pair{rowAt(statement), viewAt(statement, 7)};
  });
}

void HistoryStore::keepView(const std::string& id, double savedAt, const StoredView& view) {
  std::lock_guard lock(mutex_);
  std::erase_if(waitingViews_, [&](const WaitingView& waiting) { return waiting.id == id; });
  waitingViews_.push_back(WaitingView{id, savedAt, view});
  writeWaitingViews();
}

void HistoryStore::writeWaitingViews() {
  // Never waits for the file's check (that is for runs), and never writes
  // into a file the check has not passed.
  if (waitingViews_.empty() || !db_ || readOnly_ || !checkPassed()) return;
  try {
    SqliteTransaction transaction(*db_);
    for (const WaitingView& waiting : waitingViews_) {
      // A run recorded again since has a newer save time and its own view.
      db_->prepare("UPDATE runs SET view = ?1, view_format = ?2 WHERE id = ?3 AND saved_at = ?4")
          .bind(1, waiting.view.json)
          .bind(2, waiting.view.format)
          .bind(3, waiting.id)
          .bind(4, waiting.savedAt)
          .run();
    }
    transaction.commit();
  } catch (const SqliteError&) {
    // Busy, full or read-only: the views are drawn again next time.
  }
  waitingViews_.clear();
}

void HistoryStore::record(const StoredRun& run) {
  std::lock_guard lock(mutex_);
  changing("这场研究没写入本地历史：", [&] {
    SqliteDatabase& db = writable();
    SqliteTransaction transaction(db);
    db.prepare("DELETE FROM runs WHERE id = ?1").bind(1, run.row.id).run();
    auto top = db.prepare("SELECT coalesce(max(position), 0) + 1 FROM runs");
    top.step();
    insertRun(db, run, top.integer(0));
    db.prepare(
          "DELETE FROM runs WHERE position < "
          "(SELECT position FROM runs ORDER BY position DESC LIMIT 1 OFFSET ?1)")
        .bind(1, std::int64_t{historyLimit - 1})
        .run();
    transaction.commit();
  });
  noteOwnChange();
}

bool HistoryStore::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (!readable()) return false;
  bool removed = false;
  changing("没删掉这场研究：", [&] {
    SqliteDatabase& db = writable();
    db.prepare("DELETE FROM runs WHERE id = ?1").bind(1, id).run();
    removed = db.changes() > 0;
  });
  if (removed) noteOwnChange();
  return removed;
}

std::string HistoryStore::archiveText() {
  std::lock_guard lock(mutex_);
  return reading(std::string("[]"), [](SqliteDatabase& db) {
    std::string text = "[";
    auto statement = db.prepare("SELECT saved_at, session FROM runs ORDER BY position DESC");
    while (statement.step()) {
      if (text.size() > 1) text += ',';
      text += "{\"savedAt\":";
      text += jsNumberText(statement.real(0));
      text += ",\"session\":";
      text += statement.text(1);
      text += '}';
    }
    return text + "]";
  });
}

void HistoryStore::replaceWithArchive(std::string_view text) {
  std::size_t skipped = 0;
  std::vector<StoredRun> runs = runsOfArchive(readArchiveEntries(text), skipped);
  std::lock_guard lock(mutex_);
  changing("历史没有替换：", [&] {
    SqliteDatabase& db = writable();
    SqliteTransaction transaction(db);
    writeRuns(db, runs);
    transaction.commit();
  });
  noteOwnChange();
}

std::uint64_t HistoryStore::version() {
  std::lock_guard lock(mutex_);
  const bool hadDatabase = db_ != nullptr;
  SqliteDatabase* db = readable();
  if (!db) return version_;
  if (!hadDatabase) ++version_;
  // The window asks every second: the moment views waiting for the file's
  // check are written.
  writeWaitingViews();
  const std::int64_t dataVersion = db->integer("PRAGMA data_version");
  if (dataVersion != seenDataVersion_) {
    ++version_;
    seenDataVersion_ = dataVersion;
  }
  return version_;
}

std::vector<std::string> HistoryStore::takeNotices() {
  std::lock_guard lock(mutex_);
  return std::exchange(notices_, {});
}

}  // namespace zindra
