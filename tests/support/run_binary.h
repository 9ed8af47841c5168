#pragma once
// Runs the zindra binary as a user would, for black-box tests.
#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace zindra::testing {

struct BinaryResult {
  int exitCode = -1;  // 128 + signal number when killed by a signal
  std::string out;
  std::string err;
};

// The path of the built binary (from ZINDRA_BIN, set by the test runner).
std::string zindraBinary();

// Runs the binary with `args`. `whileRunning`, when given, is called with the
// child's pid and the stderr seen so far each time stderr grows; it may send
// signals. Extra environment entries are "NAME=value" and replace inherited
// ones. Standard input is `stdinText` when given, else empty. `onStart`, when
// given, gets the child's pid as soon as it runs (for signals sent on events
// other than output).
BinaryResult runZindra(const std::vector<std::string>& args,
                       const std::function<void(pid_t, const std::string&)>& whileRunning = {},
                       const std::vector<std::string>& extraEnv = {}, const std::string& stdinText = {},
                       const std::function<void(pid_t)>& onStart = {});

}  // namespace zindra::testing
