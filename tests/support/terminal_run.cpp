/*
 * Runs the binary with stdout and stderr on two separate pseudo-terminals and stdin on /dev/null,
 * collecting both streams until each terminal reports its end. The child gets the device sides;
 * the parent keeps the reader sides and polls them together. The result has the same form as that
 * of runZindra.
 */
#include "support/terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace zindra::testing {

namespace {

// A pseudo-terminal pair: the program writes to `device`, and the bytes come out at `reader`. The
// caller closes both.
struct Terminal {
  int reader = -1;
  int device = -1;
};

Terminal openTerminal() {
  termios raw{};
  // Without raw mode the terminal would turn each "\n" written into "\r\n".
  cfmakeraw(&raw);
  Terminal terminal;
  if (openpty(&terminal.reader, &terminal.device, nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty");
  // openpty takes no close-on-exec flag, so it is set afterwards. The child then holds the device
  // sides just as descriptors 1 and 2.
  fcntl(terminal.reader, F_SETFD, FD_CLOEXEC);
  fcntl(terminal.device, F_SETFD, FD_CLOEXEC);
  return terminal;
}

}  // namespace

BinaryResult runZindraOnTerminals(const std::vector<std::string>& args) {
  Terminal out = openTerminal();
  Terminal err = openTerminal();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.device, 1);
  posix_spawn_file_actions_adddup2(&actions, err.device, 2);
  std::string bin = zindraBinary();
  std::vector<std::string> copies(args);
  std::vector<char*> argv{bin.data()};
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The reading ends report the end only when no device descriptor is left open, the parent's own
  // included.
  close(out.device);
  close(err.device);
  if (rc != 0) throw std::runtime_error("spawn failed");

  // A terminal's reading end reports EIO once the program has closed its end.
  BinaryResult result;
  pollfd fds[2] = {{out.reader, POLLIN, 0}, {err.reader, POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // Any other error, EIO among them, counts as the end of that stream.
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace zindra::testing
