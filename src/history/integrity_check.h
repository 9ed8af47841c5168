#pragma once
// SQLite's quick_check of the history's file, run on a thread of its own
// over a read-only connection of its own. It reads every page, which takes a
// large history a good tenth of a second of a core and the disk: it starts a
// few seconds after the history is opened, so it does not compete with the
// window drawing the newest run, or at once when a change waits for it, as
// nothing is written before it has passed.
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
  // Whether the check has finished and found nothing wrong.
  bool passed();
  // Starts the check now if it is still waiting, and waits for it to
  // finish; what it found wrong, if anything.
  std::optional<std::string> awaitDamage();

 private:
  void run(const std::filesystem::path& database);
  // False when the check is to stop before it starts.
  bool waitForStart();

  std::mutex mutex_;
  std::condition_variable finished_;
  std::condition_variable hurried_;
  bool done_ = false;
  bool hurry_ = false;
  bool stopping_ = false;
  SqliteDatabase* connection_ = nullptr;  // while the check runs, to interrupt it
  std::optional<std::string> damage_;
  std::thread thread_;
};

}  // namespace zindra
