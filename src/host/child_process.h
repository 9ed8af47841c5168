#pragma once
// Starting a helper program with piped standard streams, in a process group
// of its own so that a kill also reaches whatever the program started.
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/process_tree.h"

namespace zindra {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

struct SpawnRequest {
  std::string program;  // absolute path; no search
  std::vector<std::string> args;
  std::optional<std::string> workingDirectory;
  // Replaces PATH in the inherited environment.
  std::optional<std::string> pathValue;
  // Names of inherited variables the program must not see.
  std::vector<std::string> withheldVariables;
  bool pipeStdin = false;       // otherwise the null device
  bool captureStderr = true;    // otherwise the null device
  // Follows everything the program starts, past its group and its own end
  // (see ProcessTree), and ends all of it when the program is collected.
  bool followTree = false;
};

// This process's environment as "NAME=value" entries, leaving out the
// variables named.
std::vector<std::string> environmentWithout(const std::vector<std::string>& withheldVariables);

// The parent's ends of the child's pipes; an absent stream is an empty fd.
struct ChildPipes {
  UniqueFd input;
  UniqueFd output;
  UniqueFd error;
};

// A started program. It is the leader of its own process group and inherits
// no descriptor beyond its three standard streams. Until it has
// been collected, the pid cannot be reused, so a kill can never reach a
// stranger; after that, kills are dropped.
class ChildProcess {
 public:
  // Throws std::system_error with the errno of the failed start (a file that
  // cannot be executed gives EACCES).
  explicit ChildProcess(const SpawnRequest& request);
  // A child still running is killed and collected, so nothing outlives it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Hands out the pipes once.
  ChildPipes takePipes() { return std::move(pipes_); }

  // SIGKILL to the whole group; safe from any thread.
  void killGroup();
  // For a followed tree: takes note of the orphans it has left to this
  // process (see ProcessTree::noteAdopted); nothing otherwise.
  void noteAdopted();
  // Whether the program itself has ended (it is not collected by asking).
  bool hasExited();
  // Blocks until the program ends, collects it and answers the raw wait
  // status. Throws std::system_error.
  int wait();
  // The same, but before collecting kills whatever is left in the program's
  // group, such as a helper it started in the background, and for a
  // followed tree everything else the program started.
  int waitThenEndGroup();

 private:
  int collect(bool endGroup);

  std::optional<ProcessTree> tree_;
  pid_t pid_ = -1;
  ChildPipes pipes_;
  std::mutex mutex_;
  bool collected_ = false;
};

struct StreamExchange {
  std::string output;
  std::string error;
  int inputErrno = 0;   // writing the input failed; the exchange stopped there
  int outputErrno = 0;  // reading failed; the exchange stopped there
  bool overLimit = false;  // an output reached the limit; the exchange stopped there
};

// Writes `input` to the input pipe (then closes it) while reading both output
// pipes to their ends, all in one poll loop so that no pipe can fill up and
// stall either side. Every pipe is closed on return.
//
// `giveUp`, when given, is asked at least every 50 ms; once it says yes, what
// the pipes hold is taken and the exchange ends without waiting for their
// ends. That matters after a kill: a process that left the group (a daemon)
// may hold the pipes open for ever. Input still unwritten then was never
// read: that is reported as a failed write (EPIPE when the write itself
// does not fail).
//
// Neither output may grow past `outputLimit` bytes: the exchange stops as it
// would get there, with `overLimit` set and what was read so far.
StreamExchange exchangeStreams(ChildPipes pipes, std::string_view input,
                               const std::function<bool()>& giveUp = {},
                               std::size_t outputLimit = static_cast<std::size_t>(-1));

// True for a wait status of a normal exit with code 0.
bool exitedWithSuccess(int waitStatus);

}  // namespace zindra
