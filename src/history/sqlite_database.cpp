/*
 * Wraps SQLite's C API so that failed opens, prepares, binds, steps and executes throw
 * SqliteError. A SqliteDatabase holds the connection, a SqliteStatement borrows it to bind, step
 * and read columns, and a SqliteTransaction brackets changes between BEGIN IMMEDIATE and COMMIT or
 * ROLLBACK. Connections are opened without SQLite's own mutex, so callers must keep each to one
 * thread at a time, interrupt excepted. Statements and transactions must end before their database
 * does.
 */
#include "history/sqlite_database.h"

#include <sqlite3.h>

namespace zindra {

namespace {

[[noreturn]] void fail(sqlite3* db, int code) {
  const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw SqliteError(db ? sqlite3_extended_errcode(db) : code, message ? message : sqlite3_errstr(code));
}

void check(sqlite3* db, int code) {
  if (code != SQLITE_OK) fail(db, code);
}

}  // namespace

// code() keeps the low byte, so extended variants count too: SQLITE_CORRUPT_VTAB is 267, and 267 &
// 0xff is 11, SQLITE_CORRUPT.
bool SqliteError::isDamage() const { return code() == SQLITE_CORRUPT || code() == SQLITE_NOTADB; }

SqliteStatement::SqliteStatement(sqlite3* db, SqlText sql) : db_(db) {
  // A failed prepare leaves statement_ null, so throwing from here leaks nothing although the
  // destructor will not run.
  check(db_, sqlite3_prepare_v2(db_, sql.text, -1, &statement_, nullptr));
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT has SQLite copy the bytes, so the caller's text may go away before step.
  check(db_, sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  check(db_, sqlite3_bind_int64(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
  check(db_, sqlite3_bind_double(statement_, index, value));
  return *this;
}

bool SqliteStatement::step() {
  int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  fail(db_, code);
}

void SqliteStatement::run() {
  while (step()) {
  }
}

// The byte count is asked for after the text, so it measures the UTF-8 form. The view points into
// SQLite's memory and is good only until the next step or the statement's end. A NULL column gives
// an empty view, which isNull tells apart from empty text.
std::string_view SqliteStatement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (!data) return {};
  return {data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double SqliteStatement::real(int column) const { return sqlite3_column_double(statement_, column); }

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

SqliteDatabase::SqliteDatabase(const std::filesystem::path& path, SqliteOpen mode) {
  int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  std::string name = path.string();
  switch (mode) {
    case SqliteOpen::readWrite:
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
    case SqliteOpen::readOnly:
      flags |= SQLITE_OPEN_READONLY;
      break;
    case SqliteOpen::immutable: {
      // A read-only folder leaves no room for the write-ahead log's index;
      // an immutable open reads the main file alone. The path travels as a
      // URI, its special characters escaped.
      flags |= SQLITE_OPEN_READONLY;
      std::string escaped = "file:";
      for (unsigned char c : name) {
        // The percent sign is escaped as well, or a name holding %41 would be read as A. A
        // question mark is 0x3F, so the two lookups pick 3 and F and write %3F.
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
          static const char hex[] = "0123456789ABCDEF";
          escaped += '%';
          escaped += hex[c >> 4];
          escaped += hex[c & 15];
        } else {
          escaped += static_cast<char>(c);
        }
      }
      name = escaped + "?immutable=1";
      break;
    }
  }
  if (mode != SqliteOpen::immutable) {
    // Without a URI scheme a path is taken as it is, whatever it holds.
    flags &= ~SQLITE_OPEN_URI;
  }
  int code = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (code != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and the message belongs to it,
    // so the error is copied out before the close. The close must happen here, as a throwing
    // constructor gets no destructor call.
    SqliteError error(db_ ? sqlite3_extended_errcode(db_) : code, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    sqlite3_close(db_);
    db_ = nullptr;
    throw error;
  }
  sqlite3_extended_result_codes(db_, 1);
}

SqliteDatabase::SqliteDatabase() {
  int code = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_close(db_);
    throw SqliteError(code, sqlite3_errstr(code));
  }
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(db_); }

void SqliteDatabase::execute(SqlText sql) {
  char* message = nullptr;
  int code = sqlite3_exec(db_, sql.text, nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(code);
    sqlite3_free(message);
    throw SqliteError(sqlite3_extended_errcode(db_), text);
  }
}

std::int64_t SqliteDatabase::integer(SqlText sql) {
  SqliteStatement statement(db_, sql);
  return statement.step() ? statement.integer(0) : 0;
}

std::string SqliteDatabase::text(SqlText sql) {
  SqliteStatement statement(db_, sql);
  // Copied into a string before the statement is finalized and its memory goes; no row gives an
  // empty string.
  return statement.step() ? std::string(statement.text(0)) : std::string();
}

void SqliteDatabase::busyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

void SqliteDatabase::walAutocheckpoint(int pages) { sqlite3_wal_autocheckpoint(db_, pages); }

void SqliteDatabase::interrupt() { sqlite3_interrupt(db_); }

bool SqliteDatabase::readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

std::int64_t SqliteDatabase::changes() const { return sqlite3_changes64(db_); }

// If BEGIN fails, the constructor throws and no ROLLBACK is sent.
SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db) { db_.execute("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
  if (done_) return;
  try {
    db_.execute("ROLLBACK");
  } catch (...) {
    // A failed commit may have rolled back already; nothing is left to undo.
  }
}

void SqliteTransaction::commit() {
  db_.execute("COMMIT");
  // Reached only when COMMIT succeeded; after a throw, the destructor still tries to roll back.
  done_ = true;
}

}  // namespace zindra
