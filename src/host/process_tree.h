#pragma once
// Everything a started program starts in turn. Its process group reaches the
// usual helpers, but not one that left the group: a daemon's double fork, or
// anything that calls setsid. Such a process would outlive the tool, holding
// its pipes, its prompt or the user's machine busy.
//
// While a tree is followed this process is a child subreaper, so whatever
// the tool leaves orphaned is handed to it rather than to init, and every
// member carries a marker in its environment, so that one that has moved
// away from the tool's group and session is still known for the tool's.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace zindra {

class ProcessTree {
 public:
  // Makes the marker and holds the subreaper role until destroyed.
  ProcessTree();
  ~ProcessTree();
  ProcessTree(const ProcessTree&) = delete;
  ProcessTree& operator=(const ProcessTree&) = delete;

  // "NAME=value", for the environment of the program at the tree's root.
  const std::string& marker() const { return marker_; }

  // Takes note of the tree's orphans this process has adopted (any child
  // carrying the marker but `root`), so that they are collected even when
  // they end before end(): a marker cannot be read from a process that has
  // ended. Cheap to call often: it looks at most every 50 ms.
  void noteAdopted(pid_t root);

  // Kills every member but `root` itself: the descendants of `root` and of
  // every process carrying the marker, until none is left, and collects the
  // ones this process adopted. `root` must not have been collected yet, so
  // that its pid cannot belong to a stranger.
  void end(pid_t root);

 private:
  std::string marker_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point lastLook_{};
  // Adopted orphans of the tree: pid and start time, so that a reused pid is
  // never taken for one.
  std::map<pid_t, unsigned long long> adopted_;
};

}  // namespace zindra
