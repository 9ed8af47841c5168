#pragma once
// SQLite's quick_check of the history's file, run on a thread of its own
// over a read-only connection of its own. It reads every page, which takes a
// large history a good tenth of a second: the window must not wait for it
// before showing the newest run, but nothing is written before it has
// passed.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zindra {

class SqliteDatabase;

class IntegrityCheck {
 public:
  explicit IntegrityCheck(std::filesystem::path database);
  // Stops a check still running.
  ~IntegrityCheck();
  IntegrityCheck(const IntegrityCheck&) = delete;
  IntegrityCheck& operator=(const IntegrityCheck&) = delete;

  // What the check found wrong, once it has finished; none while it runs or
  // when the file is sound.
  std::optional<std::string> damageFound();
  // Waits for the check to finish; what it found wrong, if anything.
  std::optional<std::string> awaitDamage();

 private:
  void run(const std::filesystem::path& database);

  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  bool stopping_ = false;
  SqliteDatabase* connection_ = nullptr;  // while the check runs, to interrupt it
  std::optional<std::string> damage_;
  std::thread thread_;
};

}  // namespace zindra
