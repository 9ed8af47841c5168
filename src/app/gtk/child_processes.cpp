#include "app/gtk/child_processes.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace zindra {

namespace {

// The state letter of /proc/PID/stat, after the command name in brackets. A
// process that ends between the open and the read fails the read (ESRCH);
// getline turns that into an empty line, where reading through stream
// iterators let libstdc++'s exception escape and abort the program.
bool hasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return true;
  char state = line[close + 2];
  return state == 'Z' || state == 'X';
}

}  // namespace

std::vector<pid_t> runningChildren() {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream list(task.path() / "children");
    pid_t pid = 0;
    while (list >> pid) {
      if (!hasEnded(pid)) children.push_back(pid);
    }
  }
  return children;
}

}  // namespace zindra
