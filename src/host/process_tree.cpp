#include "host/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace zindra {

namespace {

constexpr char markerName[] = "ZINDRA_PROCESS_TREE";
constexpr std::chrono::milliseconds lookInterval{50};
// Rounds of killing: each catches what the previous round's members started
// in the moment before their kill arrived.
constexpr int killRounds = 20;
// How long killed members are waited for before they are left to themselves
// (one stuck in the kernel, say).
constexpr std::chrono::milliseconds collectTime{1000};

// The subreaper role is the whole process's; it is held while any tree is.
std::mutex subreaperMutex;
int subreaperHolders = 0;

void holdSubreaper() {
  std::lock_guard lock(subreaperMutex);
  if (subreaperHolders++ == 0) ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

void releaseSubreaper() {
  std::lock_guard lock(subreaperMutex);
  if (--subreaperHolders == 0) ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
}

// The whole file, up to `limit` bytes; empty when it cannot be read.
std::string readProcFile(const std::string& path, std::size_t limit = 1 << 20) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[8192];
  while (text.size() < limit) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

struct ProcessFacts {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = '?';
  unsigned long long started = 0;  // clock ticks after boot
  bool ended() const { return state == 'Z' || state == 'X'; }
};

// From /proc/PID/stat; the fields after the command name, which may itself
// hold spaces and parentheses, are read after its last ")".
std::optional<ProcessFacts> factsOf(pid_t pid) {
  const std::string line = readProcFile("/proc/" + std::to_string(pid) + "/stat", 4096);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  ProcessFacts facts;
  facts.pid = pid;
  fields >> facts.state >> facts.parent;
  std::string skipped;
  // pgrp, session, tty, tpgid, flags, four fault counts, four times,
  // priority, nice, threads, itrealvalue: 17 fields before the start time.
  for (int i = 0; i < 17; ++i) fields >> skipped;
  fields >> facts.started;
  if (!fields) return std::nullopt;
  return facts;
}

std::vector<ProcessFacts> allProcesses() {
  std::vector<ProcessFacts> all;
  DIR* proc = ::opendir("/proc");
  if (!proc) return all;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    if (auto facts = factsOf(static_cast<pid_t>(pid))) all.push_back(*facts);
  }
  ::closedir(proc);
  return all;
}

bool carriesMarker(pid_t pid, const std::string& marker) {
  // Entries are NUL-terminated; the marker must be one whole entry.
  const std::string environment = readProcFile("/proc/" + std::to_string(pid) + "/environ");
  const std::string entry = marker + '\0';
  for (std::size_t at = environment.find(entry); at != std::string::npos; at = environment.find(entry, at + 1)) {
    if (at == 0 || environment[at - 1] == '\0') return true;
  }
  return false;
}

// This process's children, from every thread's list.
std::vector<pid_t> ownChildren() {
  std::vector<pid_t> children;
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return children;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::istringstream list(readProcFile(std::string("/proc/self/task/") + entry->d_name + "/children"));
    pid_t pid = 0;
    while (list >> pid) children.push_back(pid);
  }
  ::closedir(tasks);
  return children;
}

std::string newMarker() {
  static std::atomic<unsigned> counter{0};
  return std::string(markerName) + "=" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

ProcessTree::ProcessTree() : marker_(newMarker()) { holdSubreaper(); }

ProcessTree::~ProcessTree() { releaseSubreaper(); }

void ProcessTree::noteAdopted(pid_t root) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (now - lastLook_ < lookInterval) return;
  lastLook_ = now;
  for (pid_t child : ownChildren()) {
    // The root is this process's own child, not an orphan: its owner collects it.
    if (child == root || adopted_.count(child) || !carriesMarker(child, marker_)) continue;
    if (auto facts = factsOf(child)) adopted_[child] = facts->started;
  }
}

void ProcessTree::end(pid_t root) {
  std::lock_guard lock(mutex_);
  const pid_t self = ::getpid();
  std::map<pid_t, unsigned long long> killed;
  for (int round = 0; round < killRounds; ++round) {
    const std::vector<ProcessFacts> all = allProcesses();
    std::set<pid_t> members{root};
    for (const auto& [pid, started] : adopted_) members.insert(pid);
    for (const ProcessFacts& process : all) {
      if (process.pid != self && !process.ended() && carriesMarker(process.pid, marker_)) members.insert(process.pid);
    }
    // Descendants of members, through the parent links, until nothing new.
    for (bool grew = true; grew;) {
      grew = false;
      for (const ProcessFacts& process : all) {
        if (members.count(process.parent) && process.pid != self && members.insert(process.pid).second) grew = true;
      }
    }
    bool killedNew = false;
    for (const ProcessFacts& process : all) {
      if (process.pid == root || process.pid == self || process.ended() || !members.count(process.pid)) continue;
      ::kill(process.pid, SIGKILL);
      killedNew = killed.emplace(process.pid, process.started).second || killedNew;
    }
    if (!killedNew) break;
  }

  // The members that were, or have since become, this process's children
  // are collected here; the others their own parents collect.
  killed.insert(adopted_.begin(), adopted_.end());
  killed.erase(root);
  const auto deadline = std::chrono::steady_clock::now() + collectTime;
  while (!killed.empty() && std::chrono::steady_clock::now() < deadline) {
    for (auto it = killed.begin(); it != killed.end();) {
      std::optional<ProcessFacts> facts = factsOf(it->first);
      bool done = !facts || facts->started != it->second;  // gone, or the pid is someone else's now
      if (!done && facts->parent == self) {
        int status = 0;
        pid_t reaped = ::waitpid(it->first, &status, WNOHANG);
        done = reaped == it->first || (reaped < 0 && errno == ECHILD);
      }
      it = done ? killed.erase(it) : std::next(it);
    }
    if (!killed.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  adopted_.clear();
}

}  // namespace zindra
