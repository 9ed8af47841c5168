/*
 * Runs SQLite's quick_check on one background thread and hands its verdict to callers through
 * fields guarded by mutex_. The thread first sleeps in waitForStart, which awaitDamage or the
 * destructor can cut short, then opens its own connection, checks, and publishes damage_ and done_
 * together. Callers get damage_ only once done_ is set.
 */
#include "history/integrity_check.h"

#include <chrono>
#include <memory>

#include "core/text.h"
#include "history/sqlite_database.h"

namespace zindra {

namespace {

// Past the start of the window, which reads the newest run meanwhile.
constexpr std::chrono::seconds startDelay{3};

}  // namespace

// thread_ is the last member declared, so the mutex, condition variables and flags exist before
// run can touch them.
IntegrityCheck::IntegrityCheck(std::filesystem::path database)
    : thread_([this, database = std::move(database)] { run(database); }) {}

IntegrityCheck::~IntegrityCheck() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (connection_) connection_->interrupt();
  }
  hurried_.notify_all();
  thread_.join();
}

bool IntegrityCheck::waitForStart() {
  std::unique_lock lock(mutex_);
  hurried_.wait_for(lock, startDelay, [this] { return hurry_ || stopping_; });
  return !stopping_;
}

void IntegrityCheck::run(const std::filesystem::path& database) {
  std::optional<std::string> damage;
  if (!waitForStart()) {
    std::lock_guard lock(mutex_);
    done_ = true;
    finished_.notify_all();
    return;
  }
  try {
    std::unique_ptr<SqliteDatabase> db;
    try {
      db = std::make_unique<SqliteDatabase>(database, SqliteOpen::readOnly);
      // SQLite opens lazily, so this small read makes an unusable file fail here, where the
      // immutable open can still take over.
      db->integer("PRAGMA user_version");
    } catch (const SqliteError& error) {
      if (error.isDamage()) throw;
      db = std::make_unique<SqliteDatabase>(database, SqliteOpen::immutable);
    }
    bool stopping = false;
    {
      std::lock_guard lock(mutex_);
      stopping = stopping_;
      // Testing stopping_ and publishing the connection under one lock leaves no gap: either this
      // thread sees the stop, or the destructor sees a connection to interrupt.
      if (!stopping) connection_ = db.get();
    }
    if (!stopping) {
      try {
        const std::string verdict = db->text("PRAGMA quick_check");
        if (verdict != "ok") damage = utf16Prefix(verdict, 120);
      } catch (const SqliteError& error) {
        if (error.isDamage()) damage = error.what();
      }
      std::lock_guard lock(mutex_);
      // Cleared before db closes, so the destructor cannot interrupt a closed connection.
      connection_ = nullptr;
    }
  } catch (const SqliteError& error) {
    if (error.isDamage()) damage = error.what();
  }
  // A check that could not run (interrupted, the file gone) found nothing.
  std::lock_guard lock(mutex_);
  damage_ = std::move(damage);
  done_ = true;
  finished_.notify_all();
}

std::optional<std::string> IntegrityCheck::damageFound() {
  std::lock_guard lock(mutex_);
  return done_ ? damage_ : std::nullopt;
}

bool IntegrityCheck::passed() {
  std::lock_guard lock(mutex_);
  return done_ && !damage_;
}

std::optional<std::string> IntegrityCheck::awaitDamage() {
  std::unique_lock lock(mutex_);
  hurry_ = true;
  hurried_.notify_all();
  finished_.wait(lock, [this] { return done_; });
  return damage_;
}

}  // namespace zindra
