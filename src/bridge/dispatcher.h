#pragma once
// The command bridge: named commands with one JSON object of arguments and
// one JSON result or an error (a text and a machine code). Quick commands run
// one at a time in arrival order on a thread of their own; slow ones (HTTP,
// CLI runs) each run on a worker, so a long CLI run never holds up a secret
// look-up; a front door's own commands (the window's dialogs) run on the
// thread that dispatches. The dispatcher knows nothing of the transport that
// calls it.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "bridge/command_outcome.h"
#include "core/json.h"

namespace zindra {

enum class CommandRun {
  quick,   // one at a time, in arrival order
  worker,  // on a thread of its own
  caller,  // on the dispatching thread, answering by itself (see Command::answer)
};

struct Command {
  CommandRun run;
  // For quick and worker commands: decodes its arguments and does the work;
  // throws to fail.
  std::function<Json(const Json& args)> handler;
  // For caller commands: answers `reply` exactly once, possibly later (a
  // dialog waits for the user).
  std::function<void(const Json& args, ReplyFn reply)> answer = {};
};

using CommandTable = std::map<std::string, Command>;

class Dispatcher {
 public:
  explicit Dispatcher(CommandTable table);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Answers `reply` exactly once, on the thread that ran the command (or on
  // the caller's thread, for a caller command or a name that is no command).
  void dispatch(const std::string& name, const Json& args, ReplyFn reply);
  // A name that is no command and arguments that are no JSON object are
  // refused here, for every transport alike.
  // Blocking convenience for direct callers (the terminal, tests).
  CommandOutcome call(const std::string& name, const Json& args);
  // The same for arguments as JSON text, as a transport receives them; no
  // text at all stands for no arguments.
  CommandOutcome callWithArgumentText(const std::string& name, std::string_view argsText);

  bool has(const std::string& name) const { return table_.count(name) != 0; }

 private:
  void quickLoop();
  void runWorker(const Command& command, Json args, ReplyFn reply);

  // Joins the workers that have finished; the caller holds mutex_.
  void reapFinishedWorkers();

  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  CommandTable table_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> quickQueue_;
  bool stopping_ = false;
  // Workers are joined, never detached, so that a thread's own clean-up (its
  // thread-local state, the TLS library's per-thread data) has finished
  // before the dispatcher is gone.
  std::list<Worker> workers_;
  std::thread quickThread_;
};

}  // namespace zindra
