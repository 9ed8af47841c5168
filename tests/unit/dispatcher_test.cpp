/*
 * Drives a Dispatcher over small hand-made command tables and checks what reaches the caller: a
 * Json result, or a CommandError with a text and a code. Each table is moved into its dispatcher,
 * so its handlers are registered before the first call. Through dispatch the outcome arrives in a
 * callback, which the first test turns into a promise to wait on; call hands the outcome straight
 * back. Arguments is also used without a dispatcher, to check how nested members are decoded and
 * named in errors.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include "bridge/arguments.h"
#include "bridge/dispatcher.h"
#include "core/errors.h"
#include "support/temp_home.h"

using namespace zindra;

TEST(Dispatcher, QuickCommandsRunInArrivalOrderAndWorkersDoNotHoldThemUp) {
  std::promise<void> releaseWorker;
  // A shared_future can be copied, so the handler holds its own copy; a plain future is move-only.
  std::shared_future<void> workerMayEnd = releaseWorker.get_future().share();
  std::mutex orderMutex;
  std::vector<int> order;
  CommandTable table;
  table["slow"] = {CommandRun::worker, [workerMayEnd](const Json&) {
                     workerMayEnd.wait();
                     return Json("slow done");
                   }};
  table["quick"] = {CommandRun::quick, [&](const Json& args) {
                      std::lock_guard lock(orderMutex);
                      order.push_back(args["n"].get<int>());
                      return Json(args["n"]);
                    }};
  Dispatcher dispatcher(std::move(table));

  std::promise<CommandOutcome> slowAnswer;
  dispatcher.dispatch("slow", Json::object(), [&](CommandOutcome o) { slowAnswer.set_value(std::move(o)); });
  std::atomic<int> answered{0};
  std::promise<void> allQuickAnswered;
  for (int n = 0; n < 20; ++n) {
    dispatcher.dispatch("quick", Json{{"n", n}}, [&](CommandOutcome) {
      // The atomic increment yields 20 for exactly one callback, so the promise is set once; a
      // second set_value would throw.
      if (++answered == 20) allQuickAnswered.set_value();
    });
  }
  // Every quick command finishes while the worker is still blocked.
  allQuickAnswered.get_future().wait();
  std::vector<int> expected(20);
  for (int n = 0; n < 20; ++n) expected[n] = n;
  // Read without the mutex: each handler pushes its number before its callback counts it, and the
  // wait above returns only after the twentieth count.
  EXPECT_EQ(order, expected);
  // Has to come before the get below, which would otherwise wait forever on a worker that is
  // itself waiting for this promise.
  releaseWorker.set_value();
  EXPECT_EQ(std::get<Json>(slowAnswer.get_future().get()), "slow done");
}

TEST(Dispatcher, UnknownNamesAndFailuresAnswerErrorTexts) {
  CommandTable table;
  table["load_archive"] = {CommandRun::quick, [](const Json&) -> Json { throw std::runtime_error("Is a directory (os error 21)"); }};
  table["set_secret"] = {CommandRun::quick, [](const Json& json) {
                           Arguments args("set_secret", json);
                           // The decoded values are dropped, as only the checks matter here. `key`
                           // is read first, so a call with a wrong `key` is refused before `value`
                           // is looked at.
                           args.text("key");
                           args.text("value");
                           return Json();
                         }};
  Dispatcher dispatcher(std::move(table));
  auto errorOf = [&](const std::string& name, const Json& args) {
    auto outcome = dispatcher.call(name, args);
    // The placeholder turns an unexpected success into a readable mismatch instead of a
    // bad_variant_access from std::get.
    return std::holds_alternative<CommandError>(outcome) ? std::get<CommandError>(outcome).text : "(no error)";
  };
  // Only the capital L differs from the registered name, so this also pins that names are matched
  // case-sensitively.
  EXPECT_EQ(errorOf("Load_archive", Json::object()), "没有这个命令：“Load_archive”。");
  // A name sent by a broken or hostile page is quoted, never echoed whole.
  const std::string huge = errorOf(std::string(10 << 20, 'x'), Json::object());
  // Of the 10,485,760 characters sent, the answer keeps the first 80 and marks the cut with an
  // ellipsis.
  EXPECT_EQ(huge, "没有这个命令：“" + std::string(80, 'x') + "…”。");
  EXPECT_EQ(errorOf("load_archive", Json::object()), "Is a directory (os error 21)");
  std::string missing = errorOf("set_secret", Json{{"key", "k"}});
  EXPECT_NE(missing.find("`value`"), std::string::npos) << missing;
  EXPECT_NE(missing.find("set_secret"), std::string::npos) << missing;
  std::string wrongType = errorOf("set_secret", Json{{"key", 5}, {"value", ""}});
  EXPECT_NE(wrongType.find("`key`"), std::string::npos) << wrongType;
  // An empty string counts as a text that is present, unlike the missing `value` above.
  EXPECT_TRUE(std::holds_alternative<Json>(dispatcher.call("set_secret", Json{{"key", "k"}, {"value", ""}})));
}

TEST(Dispatcher, FailuresAnswerTheirMachineCode) {
  struct Case {
    std::function<void()> fail;
    std::string text;
    std::string code;
  };
  // Failures that bring a code keep it, a plain std::runtime_error keeps its text with an empty
  // code, and even a thrown int, which has no message, gets a fixed text.
  const std::vector<Case> cases = {
      {[] { throw ZindraError("brain_http", "模型服务出错了。"); }, "模型服务出错了。", "brain_http"},
      {[] { throw AbortError(); }, "Aborted", "aborted"},
      {[] { throw CommandFailure("研究已中止。", "aborted"); }, "研究已中止。", "aborted"},
      {[] { throw std::runtime_error("Is a directory (os error 21)"); }, "Is a directory (os error 21)", ""},
      {[] { throw 42; }, "出了未知错误。", ""},
      {[] { Arguments("get_secret", Json::object()).text("key"); },
       "命令 get_secret 的参数 `key` 不对：缺少这个参数（应是文本）。", "bad_arguments"},
  };
  CommandTable table;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    table["c" + std::to_string(i)] = {CommandRun::quick, [fail = cases[i].fail](const Json&) -> Json {
                                        // Must throw: if it returned, the Json below would count
                                        // as success and stop the test at its ASSERT.
                                        fail();
                                        return Json();
                                      }};
  }
  Dispatcher dispatcher(std::move(table));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    CommandOutcome outcome = dispatcher.call("c" + std::to_string(i), Json::object());
    ASSERT_TRUE(std::holds_alternative<CommandError>(outcome)) << i;
    EXPECT_EQ(std::get<CommandError>(outcome).text, cases[i].text) << i;
    EXPECT_EQ(std::get<CommandError>(outcome).code, cases[i].code) << i;
  }
}

TEST(Arguments, DecodesNestedRecordsAndNamesTheFaultyMember) {
  // A braced list whose items are all pairs led by a string becomes an object, so `files` needs
  // its extra braces to be a list of one object. The two strings in `args` are no such pairs and
  // stay a list.
  Json input = {{"input", {{"kind", "claude"}, {"args", {"-p", ""}}, {"files", {{{"name", "a.txt"}}}}}}};
  Arguments args("run_cli_brain", input);
  Arguments nested = args.record("input");
  EXPECT_EQ(nested.textList("args"), (std::vector<std::string>{"-p", ""}));
  EXPECT_FALSE(nested.optionalText("stdin").has_value());
  EXPECT_FALSE(nested.optionalUnsigned("timeoutMs").has_value());
  try {
    // The one file has a `name` but no `contents`, so this throws. The path in the message shows
    // that each nested reader carries its parent's position: `input`, then `files[0]`, then the
    // member.
    nested.recordList("files")[0].text("contents");
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_NE(std::string(e.what()).find("input.files[0].contents"), std::string::npos) << e.what();
  }
  Json negative = {{"timeoutMs", -1}};
  // Optional covers absence only: a member that is present but negative is refused, not treated as
  // missing.
  EXPECT_THROW(Arguments("run_cli_brain", negative).optionalUnsigned("timeoutMs"), ArgumentError);
  Json pairs = {{"headers", {{"a", 1}}}};
  EXPECT_THROW(Arguments("http_fetch", pairs).pairList("headers"), ArgumentError);
}

// The shape of the argument object is checked once, here, for every command
// and every transport; arguments sent as text are read here too.
TEST(Dispatcher, ArgumentsThatAreNoJsonObjectAreRefusedInOnePlace) {
  CommandTable table;
  // Both handlers return their arguments unchanged, so a successful outcome shows exactly what the
  // dispatcher passed on.
  table["echo"] = {CommandRun::quick, [](const Json& args) { return args; }};
  table["later"] = {CommandRun::worker, [](const Json& args) { return args; }};
  Dispatcher dispatcher(std::move(table));
  struct Case {
    const char* name;
    std::function<CommandOutcome()> call;
    Json result;       // when it succeeds
    std::string text;  // when it fails
    std::string code;
  };
  const std::vector<Case> cases = {
      {"a list", [&] { return dispatcher.call("echo", Json::array({1})); }, nullptr,
       "命令 echo 的参数应是一个 JSON 对象。", "bad_arguments"},
      {"null, on a worker", [&] { return dispatcher.call("later", Json()); }, nullptr,
       "命令 later 的参数应是一个 JSON 对象。", "bad_arguments"},
      {"text that is no JSON", [&] { return dispatcher.callWithArgumentText("echo", "{not json"); }, nullptr,
       "命令 echo 的参数不是有效的 JSON。", "bad_arguments"},
      {"JSON text of a list", [&] { return dispatcher.callWithArgumentText("echo", "[1]"); }, nullptr,
       "命令 echo 的参数应是一个 JSON 对象。", "bad_arguments"},
      {"an unknown name comes first", [&] { return dispatcher.callWithArgumentText("nope", "{not json"); }, nullptr,
       "没有这个命令：“nope”。", "unknown_command"},
      {"no text at all", [&] { return dispatcher.callWithArgumentText("echo", ""); }, Json::object(), "", ""},
      // Half of an emoji, as a page cut it: replaced, as ill-formed UTF-8 is.
      {"a lone surrogate",
       [&] { return dispatcher.callWithArgumentText("echo", R"({"k":"a\ud83d","p":"\ud83d\ude00"})"); },
       Json{{"k", "a\uFFFD"}, {"p", "\U0001F600"}}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandOutcome outcome = c.call();
    // An empty text marks a row that should succeed, so a row for a failure must give its text.
    if (c.text.empty()) {
      // The streamed std::get runs only when the assertion fails, and then the outcome does hold a
      // CommandError.
      ASSERT_TRUE(std::holds_alternative<Json>(outcome)) << std::get<CommandError>(outcome).text;
      EXPECT_EQ(std::get<Json>(outcome), c.result);
    } else {
      ASSERT_TRUE(std::holds_alternative<CommandError>(outcome));
      EXPECT_EQ(std::get<CommandError>(outcome).text, c.text);
      EXPECT_EQ(std::get<CommandError>(outcome).code, c.code);
    }
  }
}

// However a failure was worded, a key the user has stored does not go out
// in it, nor does anything after "Bearer".
TEST(Dispatcher, NoFailureCarriesAStoredKey) {
  zindra::testing::TempHome home;
  zindra::testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-zindra-bus");
  // Set before the dispatcher exists and destroyed after it, so the variable covers both calls.
  zindra::testing::ScopedEnv key("ZINDRA_OPENROUTER_KEY", "sk-or-v1-stored-0123456789");
  CommandTable table;
  table["echo"] = {CommandRun::quick, [](const Json&) -> Json {
                     // Two rules meet in one message: the first value is masked because it is the
                     // stored key, the second, stored nowhere in this test, because it follows
                     // "Bearer".
                     throw std::runtime_error("rejected sk-or-v1-stored-0123456789; header Bearer tok-42.x");
                   }};
  table["engine"] = {CommandRun::worker, [](const Json&) -> Json {
                       // The same key through the other route, a worker throwing a CommandFailure
                       // with its own code; the wording around the key must survive.
                       throw CommandFailure("模型调用失败（key sk-or-v1-stored-0123456789）", "brain_http");
                     }};
  Dispatcher dispatcher(std::move(table));
  EXPECT_EQ(std::get<CommandError>(dispatcher.call("echo", Json::object())).text, "rejected ***; header Bearer ***");
  EXPECT_EQ(std::get<CommandError>(dispatcher.call("engine", Json::object())).text, "模型调用失败（key ***）");
}
