#pragma once
// SQLite behind a small RAII layer: a connection that closes itself,
// statements that finalize themselves, and transactions that roll back unless
// committed. SQL is only ever a compile-time constant (SqlText cannot be made
// from a runtime string), so outside text reaches a statement as a bound
// value and never as SQL.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zindra {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
  // The primary result code (SQLITE_BUSY, SQLITE_CORRUPT, …).
  int code() const { return code_ & 0xff; }
  int extendedCode() const { return code_; }
  // The file is not a database, or its content is damaged.
  bool isDamage() const;

 private:
  int code_;
};

struct SqlText {
  consteval SqlText(const char* sql) : text(sql) {}
  const char* text;
};

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, SqlText sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters count from 1, as in SQLite.
  SqliteStatement& bind(int index, std::string_view text);
  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bind(int index, double value);
  // True while a row is ready; false when the statement is done.
  bool step();
  // Runs a statement that answers no rows.
  void run();

  std::string_view text(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  bool isNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

enum class SqliteOpen { readWrite, readOnly, immutable };

class SqliteDatabase {
 public:
  // Opens (readWrite creates a missing file). Throws SqliteError.
  SqliteDatabase(const std::filesystem::path& path, SqliteOpen mode);
  // A private database in memory.
  SqliteDatabase();
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  SqliteStatement prepare(SqlText sql) { return SqliteStatement(db_, sql); }
  // Runs one or more statements that answer nothing (schema, pragmas).
  void execute(SqlText sql);
  // The first column of the first row of a one-value query.
  std::int64_t integer(SqlText sql);
  std::string text(SqlText sql);
  void busyTimeout(int milliseconds);
  // The log is copied back into the file once it holds this many pages.
  void walAutocheckpoint(int pages);
  // Ends the statement running on this connection (from any thread) with
  // SQLITE_INTERRUPT.
  void interrupt();
  bool readOnly() const;
  std::int64_t changes() const;

 private:
  sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE on construction, so that a writer takes the write lock
// before it reads what it will change; ROLLBACK on destruction unless
// committed.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDatabase& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void commit();

 private:
  SqliteDatabase& db_;
  bool done_ = false;
};

}  // namespace zindra
