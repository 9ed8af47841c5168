#pragma once
// `zindra serve` started as a user would, for black-box tests of the loopback
// server: it waits for the address line, keeps what the process writes to
// stderr, and ends the process when the test is done with it.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zindra::testing {

struct ServeEnd {
  int exitCode = -1;     // 128 + signal number when killed by a signal
  std::string output;    // stdout after the address line
  std::string errors;    // all of stderr
  bool inTime = true;    // false when it had to be killed after the limit
};

class ServeProcess {
 public:
  // Runs `zindra serve --port 0 EXTRA...` with this process's environment and
  // waits for the first line on stdout. Throws std::runtime_error, with the
  // process's stderr, when it ends without printing one.
  explicit ServeProcess(const std::vector<std::string>& extraArgs = {"--no-open"});
  // Kills a process that was not stopped.
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  const std::string& addressLine() const { return addressLine_; }
  int port() const { return port_; }
  const std::string& token() const { return token_; }

  // Waits until stderr holds `text`; false when the process ended first.
  bool waitForErrors(const std::string& text);
  // Sends `signal`, waits up to `limit` for the process to end (then kills
  // it) and collects its streams.
  ServeEnd stop(int signal = SIGTERM, std::chrono::milliseconds limit = std::chrono::minutes(2));
  pid_t pid() const { return pid_; }

 private:
  void readErrors();

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string addressLine_;
  std::string pendingOutput_;
  int port_ = 0;
  std::string token_;

  std::mutex mutex_;
  std::condition_variable grew_;
  std::string errors_;
  bool errorsClosed_ = false;
  std::thread errorReader_;
};

}  // namespace zindra::testing
