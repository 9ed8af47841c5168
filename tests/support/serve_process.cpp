/*
 * Starts the server process, learns its port and token from the first stdout line, and later ends
 * it and collects its streams. The constructor reads stdout itself, while errorReader_ drains
 * stderr into errors_ for the life of the process. mutex_ guards errors_ and errorsClosed_, and
 * grew_ wakes waitForErrors whenever either changes. stop may be called again: pid_ becomes -1
 * once the process is reaped, and later calls return a default ServeEnd.
 */
#include "support/serve_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <stdexcept>

#include "support/run_binary.h"

extern char** environ;

namespace zindra::testing {

namespace {

std::string readToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

ServeProcess::ServeProcess(const std::vector<std::string>& extraArgs) {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // Port 0 asks for a free port, so the real one has to be read from the address line.
  std::vector<std::string> args{zindraBinary(), "serve", "--port", "0"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int rc = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  if (rc != 0) {
    close(outFd_);
    close(errFd_);
    throw std::runtime_error("cannot start " + args[0]);
  }
  // Started before the wait for the address line, so a process that writes a lot to stderr first
  // cannot block on a full pipe.
  errorReader_ = std::thread([this] { readErrors(); });

  char c;
  while (read(outFd_, &c, 1) == 1 && c != '\n') addressLine_ += c;
  static const std::regex address(R"(http://127\.0\.0\.1:(\d+)/\?token=(\S+))");
  std::smatch match;
  if (!std::regex_match(addressLine_, match, address)) {
    // A constructor that throws gets no destructor call, so the process and the reader thread have
    // to be ended here.
    ServeEnd end = stop(SIGKILL);
    throw std::runtime_error("zindra serve printed no address: \"" + addressLine_ + "\"; stderr: " + end.errors);
  }
  port_ = std::stoi(match[1].str());
  token_ = match[2].str();
}

ServeProcess::~ServeProcess() {
  if (pid_ > 0) stop(SIGKILL);
}

void ServeProcess::readErrors() {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(errFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    std::lock_guard lock(mutex_);
    if (n <= 0) {
      // Wakes waiters at end of stream too; otherwise waitForErrors would hang on text that never
      // comes.
      errorsClosed_ = true;
      grew_.notify_all();
      return;
    }
    errors_.append(buffer, static_cast<std::size_t>(n));
    grew_.notify_all();
  }
}

bool ServeProcess::waitForErrors(const std::string& text) {
  std::unique_lock lock(mutex_);
  grew_.wait(lock, [&] { return errors_.find(text) != std::string::npos || errorsClosed_; });
  return errors_.find(text) != std::string::npos;
}

ServeEnd ServeProcess::stop(int signal, std::chrono::milliseconds limit) {
  ServeEnd end;
  if (pid_ <= 0) return end;
  kill(pid_, signal);
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + limit;
  pid_t ended = 0;
  // waitpid has no timeout, so the process is polled every 10 ms until it ends or the deadline
  // passes.
  while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    end.inTime = false;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  end.output = readToEnd(outFd_);
  end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // After the join nothing else writes errors_, so it is complete and can be read without the
  // lock.
  errorReader_.join();
  close(outFd_);
  close(errFd_);
  end.errors = errors_;
  return end;
}

}  // namespace zindra::testing
