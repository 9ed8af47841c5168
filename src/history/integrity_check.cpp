#include "history/integrity_check.h"

#include <memory>

#include "core/text.h"
#include "history/sqlite_database.h"

namespace zindra {

IntegrityCheck::IntegrityCheck(std::filesystem::path database)
    : thread_([this, database = std::move(database)] { run(database); }) {}

IntegrityCheck::~IntegrityCheck() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (connection_) connection_->interrupt();
  }
  thread_.join();
}

void IntegrityCheck::run(const std::filesystem::path& database) {
  std::optional<std::string> damage;
  try {
    std::unique_ptr<SqliteDatabase> db;
    try {
      db = std::make_unique<SqliteDatabase>(database, SqliteOpen::readOnly);
      db->integer("PRAGMA user_version");
    } catch (const SqliteError& error) {
      if (error.isDamage()) throw;
      db = std::make_unique<SqliteDatabase>(database, SqliteOpen::immutable);
    }
    bool stopping = false;
    {
      std::lock_guard lock(mutex_);
      stopping = stopping_;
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

std::optional<std::string> IntegrityCheck::awaitDamage() {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return done_; });
  return damage_;
}

}  // namespace zindra
