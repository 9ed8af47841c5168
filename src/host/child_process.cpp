#include "host/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

extern char** environ;

namespace zindra {

namespace {

[[noreturn]] void throwErrno(int code) { throw std::system_error(code, std::generic_category()); }

void checkResult(int code) {
  if (code != 0) throwErrno(code);
}

std::pair<UniqueFd, UniqueFd> makePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throwErrno(errno);
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void setNonBlocking(const UniqueFd& fd) {
  if (!fd) return;
  int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) < 0) throwErrno(errno);
}

struct FileActions {
  posix_spawn_file_actions_t value;
  FileActions() { checkResult(posix_spawn_file_actions_init(&value)); }
  ~FileActions() { posix_spawn_file_actions_destroy(&value); }
};

struct SpawnAttributes {
  posix_spawnattr_t value;
  SpawnAttributes() { checkResult(posix_spawnattr_init(&value)); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
};

bool namesVariable(const char* entry, const std::string& name) {
  return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

std::vector<std::string> environmentFor(const SpawnRequest& request, const std::optional<ProcessTree>& tree) {
  std::vector<std::string> withheld = request.withheldVariables;
  if (request.pathValue) withheld.push_back("PATH");
  std::vector<std::string> entries = environmentWithout(withheld);
  if (request.pathValue) entries.push_back("PATH=" + *request.pathValue);
  if (tree) entries.push_back(tree->marker());
  return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

bool isTransient(int code) { return code == EAGAIN || code == EWOULDBLOCK || code == EINTR; }

}  // namespace

std::vector<std::string> environmentWithout(const std::vector<std::string>& withheldVariables) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    bool withheld = std::any_of(withheldVariables.begin(), withheldVariables.end(),
                                [&](const std::string& name) { return namesVariable(*entry, name); });
    if (!withheld) entries.emplace_back(*entry);
  }
  return entries;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() { return std::exchange(fd_, -1); }

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

ChildProcess::ChildProcess(const SpawnRequest& request) {
  // Before the start, so that nothing the program orphans can slip past.
  if (request.followTree) tree_.emplace();
  UniqueFd childInput;
  UniqueFd childOutput;
  UniqueFd childError;
  if (request.pipeStdin) std::tie(childInput, pipes_.input) = makePipe();
  std::tie(pipes_.output, childOutput) = makePipe();
  if (request.captureStderr) std::tie(pipes_.error, childError) = makePipe();

  FileActions actions;
  if (childInput) {
    checkResult(posix_spawn_file_actions_adddup2(&actions.value, childInput.get(), STDIN_FILENO));
  } else {
    checkResult(posix_spawn_file_actions_addopen(&actions.value, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
  }
  checkResult(posix_spawn_file_actions_adddup2(&actions.value, childOutput.get(), STDOUT_FILENO));
  if (childError) {
    checkResult(posix_spawn_file_actions_adddup2(&actions.value, childError.get(), STDERR_FILENO));
  } else {
    checkResult(posix_spawn_file_actions_addopen(&actions.value, STDERR_FILENO, "/dev/null", O_WRONLY, 0));
  }
  if (request.workingDirectory) {
    checkResult(posix_spawn_file_actions_addchdir_np(&actions.value, request.workingDirectory->c_str()));
  }
  // Whatever else is open here (a browser's connection, another run's pipe)
  // would otherwise live on in the program and in everything it starts, even
  // when the descriptor was opened without close-on-exec by a library.
  checkResult(posix_spawn_file_actions_addclosefrom_np(&actions.value, STDERR_FILENO + 1));

  // The process ignores SIGPIPE for its own sake; the tool must not inherit
  // that, nor any signal mask of the starting thread.
  SpawnAttributes attributes;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t noMask;
  sigemptyset(&noMask);
  checkResult(posix_spawnattr_setflags(&attributes.value,
                                       POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
  checkResult(posix_spawnattr_setpgroup(&attributes.value, 0));
  checkResult(posix_spawnattr_setsigdefault(&attributes.value, &defaults));
  checkResult(posix_spawnattr_setsigmask(&attributes.value, &noMask));

  std::vector<std::string> argvTexts;
  argvTexts.reserve(request.args.size() + 1);
  argvTexts.push_back(request.program);
  argvTexts.insert(argvTexts.end(), request.args.begin(), request.args.end());
  std::vector<std::string> envTexts = environmentFor(request, tree_);
  std::vector<char*> argv = pointersTo(argvTexts);
  std::vector<char*> envp = pointersTo(envTexts);

  // glibc reports a failed exec (EACCES, ENOENT, ENOEXEC) as the result here.
  pid_t pid = -1;
  checkResult(posix_spawn(&pid, request.program.c_str(), &actions.value, &attributes.value, argv.data(), envp.data()));
  pid_ = pid;
  try {
    setNonBlocking(pipes_.input);
    setNonBlocking(pipes_.output);
    setNonBlocking(pipes_.error);
  } catch (...) {
    killGroup();
    try {
      waitThenEndGroup();
    } catch (...) {
    }
    throw;
  }
}

ChildProcess::~ChildProcess() {
  bool running;
  {
    std::lock_guard lock(mutex_);
    running = pid_ > 0 && !collected_;
  }
  if (!running) return;
  killGroup();
  try {
    waitThenEndGroup();
  } catch (...) {
  }
}

void ChildProcess::noteAdopted() {
  if (tree_) tree_->noteAdopted(pid_);
}

void ChildProcess::killGroup() {
  std::lock_guard lock(mutex_);
  if (pid_ <= 0 || collected_) return;
  ::kill(-pid_, SIGKILL);
  // In case the tool moved itself to another group.
  ::kill(pid_, SIGKILL);
}

bool ChildProcess::hasExited() {
  std::lock_guard lock(mutex_);
  if (pid_ <= 0 || collected_) return true;
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

int ChildProcess::wait() { return collect(false); }

int ChildProcess::waitThenEndGroup() { return collect(true); }

int ChildProcess::collect(bool endGroup) {
  // Wait without collecting first, so that kills stay possible right up to
  // the moment the pid is given back to the system: until then the group
  // id cannot be reused either.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0) {
    if (errno == EINTR) continue;
    int code = errno;
    std::lock_guard lock(mutex_);
    collected_ = true;
    throwErrno(code);
  }
  {
    std::lock_guard lock(mutex_);
    if (endGroup) ::kill(-pid_, SIGKILL);
    collected_ = true;
  }
  // The program has ended but still holds its pid, so the tree's root
  // cannot be mistaken for a stranger yet.
  if (endGroup && tree_) tree_->end(pid_);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throwErrno(errno);
  }
  return status;
}

StreamExchange exchangeStreams(ChildPipes pipes, std::string_view input, const std::function<bool()>& giveUp,
                               std::size_t outputLimit) {
  constexpr std::size_t chunk = 64 * 1024;
  StreamExchange result;
  std::size_t written = 0;
  if (pipes.input && input.empty()) pipes.input.reset();
  std::string buffer(chunk, '\0');

  // One read; false once there is nothing more to read now (the end, a
  // pause, an error, which is recorded, or the limit, which ends it all).
  auto drain = [&](UniqueFd& fd, std::string& into) {
    ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got > 0) {
      if (static_cast<std::size_t>(got) > outputLimit - into.size()) {
        result.overLimit = true;
        return false;
      }
      into.append(buffer.data(), static_cast<std::size_t>(got));
      return true;
    }
    if (got == 0) {
      fd.reset();
    } else if (!isTransient(errno)) {
      result.outputErrno = errno;
    }
    return false;
  };

  while (pipes.input || pipes.output || pipes.error) {
    pollfd fds[3];
    nfds_t count = 0;
    int inputSlot = -1, outputSlot = -1, errorSlot = -1;
    if (pipes.input) {
      inputSlot = static_cast<int>(count);
      fds[count++] = {pipes.input.get(), POLLOUT, 0};
    }
    if (pipes.output) {
      outputSlot = static_cast<int>(count);
      fds[count++] = {pipes.output.get(), POLLIN, 0};
    }
    if (pipes.error) {
      errorSlot = static_cast<int>(count);
      fds[count++] = {pipes.error.get(), POLLIN, 0};
    }
    int ready = ::poll(fds, count, giveUp ? 50 : -1);
    if (ready < 0 && errno != EINTR) {
      result.outputErrno = errno;
      return result;
    }
    if (giveUp && giveUp()) {
      // Bounded: whoever holds the pipes may still be writing.
      for (int reads = 0; reads < 32 && pipes.output && drain(pipes.output, result.output); ++reads) {
      }
      for (int reads = 0; reads < 32 && pipes.error && !result.overLimit && drain(pipes.error, result.error);
           ++reads) {
      }
      result.outputErrno = 0;
      if (pipes.input && !result.overLimit) {
        // The program is gone (or being ended) without having taken all of
        // its input: a last write tells how that looks to a writer.
        ssize_t sent = ::write(pipes.input.get(), input.data() + written, std::min(chunk, input.size() - written));
        result.inputErrno = sent < 0 && !isTransient(errno) ? errno : EPIPE;
      }
      return result;
    }
    if (ready <= 0) continue;
    if (inputSlot >= 0 && fds[inputSlot].revents != 0) {
      std::size_t size = std::min(chunk, input.size() - written);
      ssize_t sent = ::write(pipes.input.get(), input.data() + written, size);
      if (sent >= 0) {
        written += static_cast<std::size_t>(sent);
        if (written == input.size()) pipes.input.reset();
      } else if (!isTransient(errno)) {
        result.inputErrno = errno;
        return result;
      }
    }
    if (outputSlot >= 0 && fds[outputSlot].revents != 0) drain(pipes.output, result.output);
    if (errorSlot >= 0 && fds[errorSlot].revents != 0 && !result.overLimit) drain(pipes.error, result.error);
    if (result.outputErrno != 0 || result.overLimit) return result;
  }
  return result;
}

bool exitedWithSuccess(int waitStatus) { return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0; }

}  // namespace zindra
