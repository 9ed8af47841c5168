/*
 * Checks how a prompt travels from a chosen brain to a command line tool and back. The first tests
 * take the pieces apart: the argument profile for a tool, the text framing, and CliBrain with a
 * lambda in place of a runner. The factory tests then check which settings and services must come
 * together before a brain is made. The HostCliBrainTest cases run shell scripts through
 * runCliBrainOnHost, and these test the same argument positions from the receiving end, so a
 * changed profile has to be changed in both places.
 */
#include "brains/cli_brain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "assembly/host_cli_brain.h"
#include "brains/brain_factory.h"
#include "brains/openrouter_brain.h"
#include "core/cancel.h"
#include "core/errors.h"
#include "core/text.h"
#include "support/fake_tool_home.h"

namespace zindra {
namespace {

// Positions matter because the fake scripts further down read them too: args[5] here is $6 there,
// and the last of grok's ten is ${10}.
TEST(CliProfile, EachKindIsCalledItsOwnWay) {
  CliProfile claude = cliProfile("claude", "S", "U");
  ASSERT_EQ(claude.args.size(), 10u);
  EXPECT_EQ(claude.args[5], "");
  EXPECT_EQ(claude.args[9], cliSystemLine);
  EXPECT_EQ(claude.stdinText, frameCliPrompt("S", "U"));
  EXPECT_TRUE(claude.files.empty());
  EXPECT_FALSE(claude.outputFile);

  CliProfile grok = cliProfile("grok", "S", "U");
  ASSERT_EQ(grok.args.size(), 10u);
  EXPECT_EQ(grok.args.back(), "");
  ASSERT_EQ(grok.files.size(), 1u);
  EXPECT_EQ(grok.files[0].name, "prompt.txt");
  EXPECT_EQ(grok.files[0].contents, frameCliPrompt("S", "U"));
  EXPECT_FALSE(grok.stdinText);

  // An unknown name such as something-else gets the codex profile, not an error, so cliProfile
  // can't be used to reject a kind.
  for (const char* kind : {"codex", "something-else"}) {
    CliProfile codex = cliProfile(kind, "S", "U");
    EXPECT_EQ(codex.args.front(), "exec") << kind;
    EXPECT_EQ(codex.args.back(), "-") << kind;
    EXPECT_EQ(codex.outputFile, "last.txt") << kind;
    EXPECT_EQ(codex.stdinText, frameCliPrompt("S", "U")) << kind;
  }

  CliProfile probe = versionProbeProfile();
  EXPECT_EQ(probe.args, std::vector<std::string>{"--version"});
  EXPECT_TRUE(probe.files.empty());
  EXPECT_FALSE(probe.stdinText);
}

TEST(CliProfile, FramesSystemAndUserIntoOnePrompt) {
  EXPECT_EQ(frameCliPrompt("S1\nS2", "U"), "【系统要求】\nS1\nS2\n\n【用户】\nU");
}

// The lambda holds answer and seen by reference: changing answer between calls changes what the
// next run returns, and seen keeps the latest request.
TEST(CliBrain, AnswersUntrimmedAndRefusesBlankAnswers) {
  std::string answer;
  CliBrainRequest seen;
  CliBrain brain("claude", [&](const CliBrainRequest& request) {
    seen = request;
    return answer;
  });
  EXPECT_EQ(brain.id(), "cli:claude");
  // A null runner will do here, since id() is made from the kind without running anything.
  EXPECT_EQ(CliBrain("codex", nullptr).id(), "cli:codex");

  answer = "  结论\n";
  EXPECT_EQ(brain.complete("sys", "usr", nullptr), "  结论\n");
  EXPECT_EQ(seen.kind, "claude");
  EXPECT_EQ(seen.system, "sys");
  EXPECT_EQ(seen.user, "usr");

  // Three newlines count as blank, while the answer before kept its spaces and newline: the blank
  // test must not trim what is returned.
  answer = "\n\n\n";
  try {
    brain.complete("sys", "usr", nullptr);
    FAIL() << "a blank answer was accepted";
  } catch (const ZindraError& error) {
    EXPECT_EQ(error.code(), "brain_empty");
    EXPECT_EQ(error.message(), "Claude Code 没有返回内容。");
    EXPECT_FALSE(error.causeDetail());
  }
}

// The token fires before complete() is called, so it has to be looked at ahead of the runner; ran
// would turn true as soon as the lambda was entered.
TEST(CliBrain, AStoppedCallNeverStartsTheTool) {
  bool ran = false;
  CliBrain brain("grok", [&](const CliBrainRequest&) {
    ran = true;
    return std::string("x");
  });
  CancelToken stop;
  stop.fire();
  EXPECT_THROW(brain.complete("s", "u", &stop), AbortError);
  EXPECT_FALSE(ran);
}

class NoHttp : public HttpClient {
 public:
  HttpResponse fetch(const HttpRequest&, Signal) override { throw HttpError("no network in this test"); }
};

// A brain that does get made is dropped and reported as text, so a refusal that fails to come
// shows up as a mismatch.
std::string missingMessage(const BrainSetting& setting, const BrainServices& services) {
  try {
    createBrain(setting, services);
  } catch (const ZindraError& error) {
    return error.code() + " " + error.message();
  }
  return "made a brain";
}

TEST(BrainFactory, MakesTheChosenBrainOrSaysWhatIsMissing) {
  NoHttp http;
  // Demo needs no service, and a cli name in its setting has no effect.
  EXPECT_EQ(createBrain(BrainSetting{.kind = BrainKind::demo, .cli = "codex"}, {})->id(), "demo");
  EXPECT_EQ(createBrain(BrainSetting{.kind = BrainKind::cli, .cli = "codex"}, {.runCli = runCliBrainOnHost})->id(),
            "cli:codex");
  // A chosen tool without a runner and a runner without a chosen tool are refused with the same
  // message.
  EXPECT_EQ(missingMessage(BrainSetting{.kind = BrainKind::cli, .cli = "codex"}, {}), "brain_missing 还没有选择本机 CLI。");
  EXPECT_EQ(missingMessage(BrainSetting{.kind = BrainKind::cli}, {.runCli = runCliBrainOnHost}),
            "brain_missing 还没有选择本机 CLI。");
  EXPECT_EQ(missingMessage(BrainSetting{.kind = BrainKind::openrouter, .apiKey = "k"}, {}),
            "brain_missing 还没有配置脑子：请粘贴 OpenRouter API Key。");

  // A model of three spaces counts as unset and gives way to the default.
  auto brain = createBrain(BrainSetting{.kind = BrainKind::openrouter, .model = "   ", .apiKey = "k"}, {.http = &http});
  EXPECT_EQ(brain->id(), "openrouter");
  EXPECT_EQ(dynamic_cast<OpenRouterBrain&>(*brain).model(), "~openai/gpt-mini-latest");
}

// A misspelt kind is refused rather than quietly becoming another brain.
TEST(BrainFactory, KnowsExactlyTheThreeKinds) {
  EXPECT_EQ(brainKindOf("demo"), BrainKind::demo);
  EXPECT_EQ(brainKindOf("openrouter"), BrainKind::openrouter);
  EXPECT_EQ(brainKindOf("cli"), BrainKind::cli);
  // Matching is exact: an empty name, a tool's name, other capitals and a trailing space are
  // refused, and the message repeats the name as given.
  for (const char* name : {"", "claude", "OpenRouter", "cli "}) {
    try {
      brainKindOf(name);
      ADD_FAILURE() << name;
    } catch (const ZindraError& error) {
      EXPECT_EQ(error.code(), "brain_missing");
      EXPECT_EQ(error.message(), "不认识的脑子类型“" + std::string(name) + "”：只能是 demo、openrouter 或 cli。");
    }
  }
}

// The whole path a CLI brain takes on this machine: profile, look-up, run
// and answer, against fake tools that check how they were called.
class HostCliBrainTest : public ::testing::Test {
 protected:
  std::string ask(const std::string& kind, Signal signal = nullptr) {
    return CliBrain(kind, runCliBrainOnHost).complete("系统", "用户问题", signal);
  }
  static std::string failureOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const ZindraError& error) {
      return error.code() + " " + error.message();
    }
    return "no failure";
  }
  testing::FakeToolHome tools_;
};

TEST_F(HostCliBrainTest, EachToolGetsItsPromptItsOwnWay) {
  // The scripts exit with 3 when their arguments are off, which turns a wrong profile into a
  // failed run. The codex one also prints noise to standard output, so its expected answer holds
  // only if last.txt is preferred.
  tools_.installTool("claude",
                     "[ $# -eq 10 ] && [ \"$1\" = --bare ] && [ -z \"$6\" ] || { echo bad arguments >&2; exit 3; }\n"
                     "printf 'claude:'; cat");
  tools_.installTool("grok",
                     "[ \"$2\" = prompt.txt ] && [ -z \"${10}\" ] || { echo bad arguments >&2; exit 3; }\n"
                     "printf 'grok:'; cat prompt.txt");
  tools_.installTool("codex",
                     "[ \"$1\" = exec ] && [ \"${11}\" = - ] || { echo bad arguments >&2; exit 3; }\n"
                     "echo 'progress noise'; { printf 'codex:'; cat; } > last.txt");
  std::string prompt = frameCliPrompt("系统", "用户问题");
  EXPECT_EQ(ask("claude"), "claude:" + prompt);
  EXPECT_EQ(ask("grok"), "grok:" + prompt);
  EXPECT_EQ(ask("codex"), "codex:" + prompt);
}

TEST_F(HostCliBrainTest, FailuresBecomeBrainErrorsTheUserCanRead) {
  EXPECT_EQ(failureOf([&] { ask("claude"); }),
            "brain_cli 本机没有找到 Claude Code，请确认已安装，或改用 OpenRouter。");
  // Reads its prompt first: a tool that exits unread is a write failure, not a blank answer.
  tools_.installTool("claude", "cat >/dev/null; printf '  \\n\\n'");
  // CliBrain's own blank check would name the tool; this wording shows that the host runner has
  // already refused the answer.
  EXPECT_EQ(failureOf([&] { ask("claude"); }), "brain_empty 本机 CLI 没有返回内容。");
  tools_.installTool("claude", "cat >/dev/null; echo 'not logged in' >&2; exit 1");
  std::string failure = failureOf([&] { ask("claude"); });
  EXPECT_TRUE(startsWith(failure, "brain_cli 本机 CLI 调用失败。")) << failure;
  EXPECT_TRUE(contains(failure, "not logged in")) << failure;
}

TEST_F(HostCliBrainTest, TheVersionProbeAcceptsAnEmptyAnswer) {
  // With the right argument the script exits with 0 and prints nothing, which ask() would report
  // as brain_empty.
  tools_.installTool("grok", "[ \"$*\" = --version ] || exit 3");
  EXPECT_EQ(probeCliOnHost("grok"), "");
}

TEST_F(HostCliBrainTest, AStopKillsARunningTool) {
  std::filesystem::path started = tools_.base() / "started";
  tools_.installTool("claude", "touch '" + started.string() + "'; exec sleep 300");
  CancelToken stop;
  // The future must be declared after stop: its destructor waits for the thread, which still uses
  // the token if the assertion below leaves the test early.
  auto call = std::async(std::launch::async, [&] { ask("claude", &stop); });
  while (!std::filesystem::exists(started)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stop.fire();
  ASSERT_EQ(call.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the tool kept running";
  EXPECT_THROW(call.get(), AbortError);
}

}  // namespace
}  // namespace zindra
