/*
 * Runs commands by name and hands each outcome to a reply function. After checking the name and
 * the argument object, dispatch takes one of three routes: on the calling thread, on a new worker
 * thread, or in a queue that a single quick thread empties in order. One mutex guards the queue,
 * the worker list and the stop flag, and is not held while a handler runs. `call` waits for the
 * reply and so makes any route synchronous.
 */
#include "bridge/dispatcher.h"

#include "bridge/stored_keys.h"
#include "core/text.h"

namespace zindra {

namespace {

// Whoever worded a failure, a server or a tool may have echoed a key into
// it; the stored keys never go out in an error.
CommandError failureReply(std::exception_ptr failure) {
  CommandError reply = commandErrorOf(failure);
  reply.text = redactStoredKeys(reply.text);
  return reply;
}

CommandOutcome runHandler(const Command& command, const Json& args) {
  try {
    return command.handler(args);
  } catch (...) {
    return failureReply(std::current_exception());
  }
}

}  // namespace

// The quick thread may run at once, so the members quickLoop uses must be declared before
// `quickThread_`.
Dispatcher::Dispatcher(CommandTable table) : table_(std::move(table)), quickThread_([this] { quickLoop(); }) {}

Dispatcher::~Dispatcher() {
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    // Taken out under the lock but joined outside it, because a worker still answering may need
    // the mutex.
    workers.swap(workers_);
  }
  for (Worker& worker : workers) worker.thread.join();
  quickThread_.join();
}

void Dispatcher::dispatch(const std::string& name, const Json& args, ReplyFn reply) {
  auto found = table_.find(name);
  if (found == table_.end()) {
    reply(CommandError{"没有这个命令：" + quotedInput(name) + "。", "unknown_command"});
    return;
  }
  // The one check of the argument object's shape, whichever transport
  // carried it; each command decodes its own members.
  if (!args.is_object()) {
    reply(CommandError{"命令 " + name + " 的参数应是一个 JSON 对象。", "bad_arguments"});
    return;
  }
  const Command& command = found->second;
  if (command.run == CommandRun::caller) {
    try {
      // `reply` is not moved, so the catch below can still use it.
      command.answer(args, reply);
    } catch (...) {
      reply(failureReply(std::current_exception()));
    }
    return;
  }
  if (command.run == CommandRun::worker) {
    runWorker(command, args, std::move(reply));
    return;
  }
  std::lock_guard lock(mutex_);
  // `command` refers into `table_`, which must stay unchanged while jobs are pending; `args` is
  // copied because the caller's may be gone by then.
  quickQueue_.push_back([&command, args, reply = std::move(reply)] { reply(runHandler(command, args)); });
  wake_.notify_one();
}

void Dispatcher::runWorker(const Command& command, Json args, ReplyFn reply) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([&command, finished, args = std::move(args), reply = std::move(reply)] {
    reply(runHandler(command, args));
    // Set after the reply, so a reaper that sees it joins a thread with nothing left to do but
    // end.
    finished->store(true);
  });
  std::lock_guard lock(mutex_);
  reapFinishedWorkers();
  workers_.push_back(Worker{std::move(thread), std::move(finished)});
}

// The caller holds `mutex_`. Finished threads stay listed until the next worker starts or the
// destructor joins them.
void Dispatcher::reapFinishedWorkers() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void Dispatcher::quickLoop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !quickQueue_.empty(); });
      // An empty queue here means stopping; jobs already queued are still run and answered first.
      if (quickQueue_.empty()) return;
      job = std::move(quickQueue_.front());
      quickQueue_.pop_front();
    }
    job();
  }
}

CommandOutcome Dispatcher::callWithArgumentText(const std::string& name, std::string_view argsText) {
  // An unknown name skips parsing, so it is reported as unknown even when its text is broken JSON.
  // Blank text counts as {}.
  if (!has(name) || trimWhite(argsText).empty()) return call(name, Json::object());
  Json args;
  try {
    args = parseJson(argsText);
  } catch (const std::exception&) {
    return CommandError{"命令 " + name + " 的参数不是有效的 JSON。", "bad_arguments"};
  }
  return call(name, args);
}

CommandOutcome Dispatcher::call(const std::string& name, const Json& args) {
  std::promise<CommandOutcome> answer;
  auto future = answer.get_future();
  // The promise lives on this stack, which holds because get() waits for the answer. A quick
  // command must not be called this way from the quick thread, which would wait for itself.
  dispatch(name, args, [&answer](CommandOutcome outcome) { answer.set_value(std::move(outcome)); });
  return future.get();
}

}  // namespace zindra
