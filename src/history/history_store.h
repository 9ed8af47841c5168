#pragma once
// The run history in SQLite: history.db in the data folder (owner-only, WAL,
// a busy timeout), one row per run with the columns the drawer shows and the
// session's JSON as written, newest first, at most historyLimit runs. Every
// change is one transaction, so several front doors on one data folder never
// lose each other's runs, and each notices the others' changes through
// version().
//
// Nothing is created until there is something to keep: on a fresh home the
// reads answer an empty history. The first open imports an existing
// archive.json (left untouched); a database that cannot be read or fails its
// check is moved aside as history.db.damaged-{time} and a fresh one started;
// in a read-only folder the history opens read-only and changes fail with a
// clear message. Safe to use from several threads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/json_fields.h"

namespace zindra {

class IntegrityCheck;
class SqliteDatabase;

inline constexpr int historyLimit = 30;

// What the drawer shows of a run.
struct RunRow {
  std::string id;
  double savedAt = 0;
  std::string keyword;
  std::string country;
  bool demo = false;
  bool incomplete = false;
  double videoCount = 0;

  static constexpr std::tuple fields{
      Field{"id", &RunRow::id},
      Field{"savedAt", &RunRow::savedAt},
      Field{"keyword", &RunRow::keyword},
      Field{"country", &RunRow::country},
      Field{"demo", &RunRow::demo},
      Field{"incomplete", &RunRow::incomplete},
      Field{"videoCount", &RunRow::videoCount},
  };
};

// What the window draws for a run, kept beside its session so that opening
// a run reads a few kilobytes instead of the whole session. `format` names
// the shape it was written in; a view of another format is rebuilt.
struct StoredView {
  std::int64_t format = 0;
  std::string json;
};

struct StoredRun {
  RunRow row;
  std::string session;  // the session's JSON, byte for byte as recorded
  std::optional<StoredView> view;  // none for runs imported from an archive
};

struct ResearchSession;

// The row of a session saved at `savedAt`; the JSON form reads its members
// leniently.
RunRow runRowOf(const ResearchSession& session, double savedAt);
RunRow runRowOf(const Json& session, double savedAt);

class HistoryStore {
 public:
  // `directory` is the data folder; nothing is opened or created here.
  explicit HistoryStore(std::filesystem::path directory);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  std::vector<RunRow> list();
  std::optional<StoredRun> find(const std::string& id);
  // The run's row and its stored view, without reading its session.
  std::optional<std::pair<RunRow, std::optional<StoredView>>> findView(const std::string& id);
  // Keeps `view` beside the run saved at `savedAt` while that run is still
  // there: at once when the file's check has passed, else once it has (at
  // the latest when this store closes). A view is only a shortcut, so one
  // not kept (a busy or read-only file) is no failure.
  void keepView(const std::string& id, double savedAt, const StoredView& view);
  // Puts the run at the top (replacing a run with its id) and cuts the
  // history to historyLimit, in one transaction. Changes throw ZindraError
  // "history_write" with a Chinese line (a read-only folder, a full disk,
  // …) and leave the history as it was.
  void record(const StoredRun& run);
  // False when no run has this id.
  bool remove(const std::string& id);
  // The whole history in the exchange format (see archive_entries.h).
  std::string archiveText();
  // Replaces the history with the valid entries of `text`, the first
  // historyLimit of them, in one transaction. Throws ZindraError
  // "history_archive" for a text that is not a JSON list, "history_write"
  // when it cannot be written.
  void replaceWithArchive(std::string_view text);
  // Changes whenever the history changed, here or through another
  // connection.
  std::uint64_t version();
  // Lines for the activity log (an import, a damaged file set aside), each
  // handed out once.
  std::vector<std::string> takeNotices();

  std::filesystem::path databasePath() const { return directory_ / "history.db"; }

 private:
  SqliteDatabase* readable();
  SqliteDatabase& writable();
  void open(bool create);
  void openExisting();
  void createFresh();
  void setAside(const std::string& why);
  // Runs a read; a read that finds the file damaged sets it aside and
  // answers `empty`.
  template <typename Result, typename Read>
  Result reading(Result empty, Read&& read);
  void migrate(SqliteDatabase& db);
  void importArchive(SqliteDatabase& db);
  void refuseWhenReadOnly() const;
  void noteOwnChange();
  // A fresh database needs no check; one found in place has passed it.
  bool checkPassed();
  // Writes the views waiting for the check, once it has passed.
  void writeWaitingViews();

  std::mutex mutex_;
  std::filesystem::path directory_;
  std::unique_ptr<SqliteDatabase> db_;
  // The check of a database this store found in place; a fresh one needs none.
  std::unique_ptr<IntegrityCheck> check_;
  bool readOnly_ = false;
  std::int64_t seenDataVersion_ = 0;
  std::uint64_t version_ = 0;
  std::vector<std::string> notices_;
  struct WaitingView {
    std::string id;
    double savedAt = 0;
    StoredView view;
  };
  std::vector<WaitingView> waitingViews_;
};

}  // namespace zindra
