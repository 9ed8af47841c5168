/*
 * Spawns the binary with its three standard streams on pipes and gathers what it writes until both
 * output pipes close, then reaps it and turns the wait status into an exit code. One poll loop
 * drains stdout and stderr together, since a child blocked on a full pipe nobody reads would never
 * finish. The callbacks run on the calling thread: onStart before any input is written,
 * whileRunning from inside the loop.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace zindra::testing {

std::string zindraBinary() {
  const char* bin = std::getenv("ZINDRA_BIN");
  if (!bin || !*bin) throw std::runtime_error("ZINDRA_BIN is not set");
  return bin;
}

BinaryResult runZindra(const std::vector<std::string>& args,
                       const std::function<void(pid_t, const std::string&)>& whileRunning,
                       const std::vector<std::string>& extraEnv, const std::string& stdinText,
                       const std::function<void(pid_t)>& onStart) {
  int outPipe[2], errPipe[2], inPipe[2];
  // Close-on-exec leaves the child just the copies made by dup2. If it inherited the write end of
  // its own stdin, it would never see end of input.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);

  std::string bin = zindraBinary();
  std::vector<char*> argv{bin.data()};
  std::vector<std::string> argCopies(args);
  // The pointers refer into argCopies, which must not change size until the spawn is done.
  for (auto& a : argCopies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopies;
  // Extra entries replace inherited ones of the same name.
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    // Whole names are compared, so "HOME=/x" replaces HOME but leaves HOMEPAGE alone.
    for (const auto& extra : extraEnv) replaced = replaced || nameOf(extra) == nameOf(entry);
    if (!replaced) envCopies.push_back(entry);
  }
  for (const auto& e : extraEnv) envCopies.push_back(e);
  std::vector<char*> envp;
  for (auto& e : envCopies) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, the reads below would never reach end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  close(inPipe[0]);
  if (rc != 0) throw std::runtime_error("spawn failed");
  if (onStart) onStart(pid);
  // Small texts only: the whole input must fit the pipe's buffer.
  if (!stdinText.empty() && write(inPipe[1], stdinText.data(), stdinText.size()) < 0) {
    throw std::runtime_error("stdin write failed");
  }
  // Gives the child end of input, at once when there is no text.
  close(inPipe[1]);

  BinaryResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other stream can go on alone.
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      if (i == 1 && whileRunning) whileRunning(pid, result.err);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by SIGTERM (15) gives 143.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace zindra::testing
