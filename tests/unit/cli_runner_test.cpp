#include "host/cli_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cancel.h"
#include "core/errors.h"
#include "core/text.h"
#include "host/cli_lookup.h"
#include "support/fake_tool_home.h"

namespace zindra {
namespace {

namespace fs = std::filesystem;

// Each test gets its own home with the fake tools; no working directory may
// be left behind.
class CliRunnerTest : public ::testing::Test {
 protected:
  // Runs after each test, failed and timed-out runs included, so cleaning up has to work on the
  // error paths too. The prefix is the one the working directory test expects from pwd.
  void TearDown() override {
    for (const auto& entry : fs::directory_iterator(tools_.tmp())) {
      EXPECT_FALSE(startsWith(entry.path().filename().string(), "zindra-brain-")) << entry.path();
    }
  }

  void setVariable(const std::string& name, const std::string& value) { tools_.setVariable(name, value); }
  static void writeScript(const fs::path& path, const std::string& body, bool executable = true) {
    testing::FakeToolHome::writeScript(path, body, executable);
  }
  fs::path installTool(const std::string& kind, const std::string& body, bool executable = true) {
    return tools_.installTool(kind, body, executable);
  }

  // Ten seconds is ample for a short script; tests that move much data or wait on purpose set
  // their own limit.
  static RunCliBrainInput inputFor(const std::string& kind) {
    RunCliBrainInput input;
    input.kind = kind;
    input.timeoutMs = 10000;
    return input;
  }

  // The answer, or "✗ " and the error text.
  static std::string outcomeOf(const RunCliBrainInput& input) {
    // Only CliRunError becomes text, so tests that expect AbortError call runCliBrainSync
    // directly.
    try {
      return runCliBrainSync(input);
    } catch (const CliRunError& error) {
      return std::string("✗ ") + error.what();
    }
  }

  // The three references below are bound to tools_ in declaration order, so it has to stay ahead
  // of them.
  testing::FakeToolHome tools_;
  const fs::path& base_ = tools_.base();
  const fs::path& home_ = tools_.home();
  const fs::path& tmp_ = tools_.tmp();
};

// A file that can't be opened gives an empty string, which processIsGone takes to mean that the
// process has left /proc.
std::string fileText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Killed processes that nobody has collected yet linger as zombies.
bool processIsGone(const std::string& pid) {
  std::string stat = fileText("/proc/" + pid + "/stat");
  if (stat.empty()) return true;
  // The command name stands in brackets and may hold a bracket itself, so the last one is searched
  // for. The state letter is two places on: in "123 (sh) Z 1" the bracket is at 7 and the Z at 9.
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0;
}

// Gives up quietly after about ten seconds, so callers must still check that the file has content.
void waitForFile(const fs::path& path) {
  for (int i = 0; i < 1000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The fixed directories include system ones that a fake home does not hide, so tests that need a
// tool to be absent ask this first.
bool realToolInstalled(const std::string& kind) { return resolveBin(kind).has_value(); }

// --- Look-up -----------------------------------------------------------------

TEST_F(CliRunnerTest, ExtraBinDirsPutSystemDirectoriesBeforeTheHomeOnes) {
  std::string h = home_.string();
  EXPECT_EQ(extraBinDirs(), (std::vector<std::string>{"/usr/local/bin", "/usr/bin", h + "/.local/bin",
                                                       h + "/.cargo/bin", h + "/bin", h + "/.volta/bin",
                                                       h + "/.claude/bin", h + "/.codex/bin"}));
}

TEST_F(CliRunnerTest, AugmentedPathAppendsTheLoginShellsEntriesOnceAfterTheFixedOnes) {
  std::string fixed = join(extraBinDirs(), ":");
  fs::path shell = base_ / "shell";
  setVariable("SHELL", shell.string());

  // The script answers only to the exact call -lc "printenv PATH". Of its five entries /usr/bin is
  // already among the fixed ones, one is empty and the second /opt/one is a repeat, which leaves
  // /opt/one and /opt/two.
  writeScript(shell, R"([ "$1" = -lc ] && [ "$2" = "printenv PATH" ] && echo "/opt/one:/usr/bin::/opt/two:/opt/one")");
  EXPECT_EQ(augmentedPath(), fixed + ":/opt/one:/opt/two");

  // A shell that fails leaves the application's own PATH.
  writeScript(shell, "exit 1");
  // Only /bin is added, as the other entries of the application's PATH are in the fixed list
  // already.
  EXPECT_EQ(augmentedPath(), fixed + ":/bin");
}

TEST_F(CliRunnerTest, ResolveBinTakesOnlyAnAbsolutePathToAFileFromTheShell) {
  fs::path shell = base_ / "shell";
  setVariable("SHELL", shell.string());
  fs::path elsewhere = base_ / "elsewhere" / "claude";
  fs::create_directories(elsewhere.parent_path());
  writeScript(elsewhere, "exit 0");

  // The spaces around the path check that the shell's answer is trimmed before it is judged.
  writeScript(shell, "[ \"$2\" = \"command -v claude\" ] && echo '  " + elsewhere.string() + "  '");
  EXPECT_EQ(resolveBin("claude"), elsewhere.string());

  // An alias line is not an absolute path, so it is ignored and the fixed directories are
  // searched. They hold nothing at first; then a file without the execute bit is found, because
  // the look-up does not test that bit.
  writeScript(shell, "echo \"alias claude='npx claude'\"");
  EXPECT_EQ(resolveBin("claude"), std::nullopt);
  fs::path installed = installTool("claude", "exit 0", /*executable=*/false);
  EXPECT_EQ(resolveBin("claude"), installed.string()) << "the fixed directories are the last resort";

  // Kinds are case-sensitive: the installed claude does not answer to this name.
  EXPECT_EQ(resolveBin("Claude"), std::nullopt);
}

TEST_F(CliRunnerTest, DetectClisFindsOnlyTheToolInAFixedDirectory) {
  if (realToolInstalled("grok") || realToolInstalled("codex")) GTEST_SKIP() << "a real tool is installed";
  installTool("claude", "exit 0");
  CliPresence presence = detectClis();
  EXPECT_EQ(compactJson(toJson(presence)), R"({"grok":false,"claude":true,"codex":false})");
}

// --- Runs ----------------------------------------------------------------------

TEST_F(CliRunnerTest, ToolGetsItsArgumentsFilesPathAndOwnDirectory) {
  // Brackets around each argument make the empty one visible. Reading prompt.txt by its bare name
  // works only if the tool is started in the directory where its files were written.
  installTool("claude", R"(printf '[%s]' "$@"; echo
cat prompt.txt; echo
echo "${PATH%%:*}"
pwd)");
  RunCliBrainInput input = inputFor("claude");
  // An empty argument, one with a space and an unexpanded $HOME come through intact only if no
  // shell handles them on the way.
  input.args = {"-p", "", "a b", "$HOME"};
  input.files = {{"prompt.txt", "提示内容"}, {"notes_1.md", "x"}};
  std::string answer = outcomeOf(input);

  std::vector<std::string> lines;
  std::stringstream stream(answer);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << answer;
  EXPECT_EQ(lines[0], "[-p][][a b][$HOME]");
  EXPECT_EQ(lines[1], "提示内容");
  EXPECT_EQ(lines[2], "/usr/local/bin");
  EXPECT_TRUE(startsWith(lines[3], tmp_.string() + "/zindra-brain-" + std::to_string(getpid()) + "-")) << lines[3];
}

TEST_F(CliRunnerTest, BigInputAndOutputFlowAtOnceAndInvalidUtf8IsReplaced) {
  // cat writes while it reads, and over 5 MiB is far more than a pipe holds. A runner that wrote
  // the whole prompt before reading would block for good, with cat stuck on its own full output.
  // The added byte 0xFF is never valid UTF-8 and comes back as U+FFFD, the bytes EF BF BD.
  installTool("grok", R"(cat; printf '\377')");
  RunCliBrainInput input = inputFor("grok");
  std::string text;
  while (text.size() < 5 * 1024 * 1024) text += "一行提示 line of prompt\n";
  input.stdinText = text;
  EXPECT_EQ(outcomeOf(input), text + "\xEF\xBF\xBD");
}

TEST_F(CliRunnerTest, ThirtyMegabytesOfOutputWhileStderrAlsoFills) {
  // The 1 MiB for standard error comes first, so a runner that read only standard output would
  // leave the tool stuck before its first answer byte. 31457280 bytes are 30 MiB, just under the
  // 32 MiB limit.
  installTool("codex", R"(head -c 1048576 /dev/zero | tr '\0' e >&2
head -c 31457280 /dev/zero | tr '\0' a)");
  std::string answer = outcomeOf(inputFor("codex"));
  EXPECT_EQ(answer.size(), 31457280u);
  EXPECT_EQ(answer.find_first_not_of('a'), std::string::npos);
}

// A tool gone wrong may print for ever or leave a huge answer file; none of
// it may fill memory, and an endless printer is ended at the limit.
TEST_F(CliRunnerTest, OutputsPastTheLimitEndTheRunWithAnErrorNamingIt) {
  fs::path pidFile = base_ / "tool.pid";
  // $$ is the script's own shell, so the pid recorded is that of the tool and not of a command it
  // starts.
  const std::string recordPid = "echo $$ > '" + pidFile.string() + "'; ";
  const std::string outputOver = "✗ 本机 CLI 的输出超过 32 MB 上限，已经停掉它。";
  struct Case {
    std::string name;
    std::string script;
    std::optional<std::string> outputFile;
    std::string expected;
  };
  // The limit itself is allowed: 33554432 bytes, 32 times 1024 times 1024, are returned whole, and
  // an answer file one byte longer is an error. A link to a device or a pipe is passed over in
  // favour of standard output; reading the first would never end, and opening the second in the
  // usual way would wait for a writer.
  const std::vector<Case> cases = {
      {"standard output without end", recordPid + "yes standard-output", std::nullopt, outputOver},
      {"standard error without end", recordPid + "yes standard-error >&2", std::nullopt, outputOver},
      {"both, the error ahead", recordPid + "yes e >&2 & yes o", std::nullopt, outputOver},
      {"exactly the limit", "head -c 33554432 /dev/zero | tr '\\0' a; echo $$ > '" + pidFile.string() + "'",
       std::nullopt, std::string(33554432, 'a')},
      {"an answer file past the limit",
       recordPid + "head -c 33554433 /dev/zero | tr '\\0' a > last.txt; echo from-stdout", "last.txt",
       "✗ 本机 CLI 的答案文件超过 32 MB 上限，没有读取。"},
      {"an answer file that is a link to an endless device",
       recordPid + "ln -s /dev/zero last.txt; echo from-stdout", "last.txt", "from-stdout\n"},
      {"an answer file that is a pipe nobody writes to", recordPid + "mkfifo last.txt; echo from-stdout",
       "last.txt", "from-stdout\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A pid left from the previous case would otherwise pass the checks below without this tool
    // having run.
    fs::remove(pidFile);
    installTool("codex", c.script);
    RunCliBrainInput input = inputFor("codex");
    input.outputFile = c.outputFile;
    input.timeoutMs = 60000;
    const std::string outcome = outcomeOf(input);
    // Sizes and a plain comparison are used because EXPECT_EQ on the texts could print 32 MiB; a
    // failure shows 200 bytes at most.
    EXPECT_EQ(outcome.size(), c.expected.size());
    EXPECT_TRUE(outcome == c.expected) << outcome.substr(0, 200);
    const std::string toolPid = trimWhite(fileText(pidFile));
    ASSERT_FALSE(toolPid.empty());
    // There is no waiting here: the tool itself must be dead by the time the run returns.
    EXPECT_TRUE(processIsGone(toolPid));
  }
}

TEST_F(CliRunnerTest, AnswerComesFromTheOutputFileElseStandardOutput) {
  struct Case {
    std::string script;
    std::optional<std::string> outputFile;
    std::string expected;
  };
  // The file wins only when it holds valid UTF-8 that is not blank, and then it is returned
  // untrimmed. A bad byte in it means falling back, whereas in standard output it is replaced.
  // Silence with exit code 0 is an empty answer, but silence with a warning on standard error is a
  // failure that quotes the warning trimmed.
  const std::vector<Case> cases = {
      {"printf '  文件答案\\n' > answer.md", "answer.md", "  文件答案\n"},
      {": > answer.md; echo from-stdout", "answer.md", "from-stdout\n"},
      {"printf ' \\n\\t' > answer.md; echo from-stdout", "answer.md", "from-stdout\n"},
      {"printf '\\377' > answer.md; echo from-stdout", "answer.md", "from-stdout\n"},
      {"echo from-stdout", "missing.md", "from-stdout\n"},
      {"echo out; echo warning >&2", std::nullopt, "out\n"},
      {"exit 0", std::nullopt, ""},
      {"echo '  only a warning  ' >&2", std::nullopt, "✗ 本机 CLI 没有返回内容。only a warning"},
      {"echo fine", "../answer.md", "✗ 本机 CLI 工作文件名不合法。"},
  };
  for (const Case& c : cases) {
    installTool("claude", c.script);
    RunCliBrainInput input = inputFor("claude");
    input.outputFile = c.outputFile;
    EXPECT_EQ(outcomeOf(input), c.expected) << c.script;
  }
}

TEST_F(CliRunnerTest, FailedToolReportsStderrElseStdoutClipped) {
  // The cut counts characters, not bytes: of 500 three-byte characters 400 remain, 1200 bytes,
  // followed by the ellipsis.
  std::string longLine;
  for (int i = 0; i < 500; ++i) longLine += "错";
  std::string clipped;
  for (int i = 0; i < 400; ++i) clipped += "错";
  // Standard error of nothing but blanks gives way to standard output, and a tool killed by a
  // signal is reported like one with a bad exit code.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"echo '" + longLine + "' >&2; echo out; exit 1", "✗ 本机 CLI 调用失败。" + clipped + "…"},
      {"echo '  out only  '; echo '  ' >&2; exit 3", "✗ 本机 CLI 调用失败。out only"},
      {"exit 2", "✗ 本机 CLI 调用失败。"},
      {"echo partial; kill -9 $$", "✗ 本机 CLI 调用失败。partial"},
  };
  for (const auto& [script, expected] : cases) {
    installTool("grok", script);
    EXPECT_EQ(outcomeOf(inputFor("grok")), expected) << script;
  }
}

TEST_F(CliRunnerTest, RunsThatCannotStartNameTheReason) {
  EXPECT_EQ(outcomeOf(inputFor("Claude")), "✗ 不支持的本机 CLI。");
  if (!realToolInstalled("codex")) {
    EXPECT_EQ(outcomeOf(inputFor("codex")), "✗ 本机没有找到 Codex，请确认已安装，或改用 OpenRouter。");
  }
  // The look-up accepts this file, so the failure comes from the attempt to start it and carries
  // the system's error, 13.
  installTool("claude", "echo never", /*executable=*/false);
  EXPECT_EQ(outcomeOf(inputFor("claude")), "✗ 没法启动本机 CLI：Permission denied (os error 13)");
}

TEST_F(CliRunnerTest, BadFileNamesAreRejectedBeforeTheToolStarts) {
  fs::path marker = base_ / "started";
  installTool("claude", "touch '" + marker.string() + "'; echo ok");
  // Separators of both kinds, two dots anywhere, spaces, non-ASCII letters, an empty name and a
  // trailing newline are refused. The valid prompt.txt comes first in the list to show that one
  // good name does not let the tool start.
  for (const std::string name : {"a/b", "a\\b", "a..b", "a b", "中.txt", "", "..", "x\n"}) {
    RunCliBrainInput input = inputFor("claude");
    input.files = {{"prompt.txt", "fine"}, {name, "bad"}};
    EXPECT_EQ(outcomeOf(input), "✗ 本机 CLI 工作文件名不合法。") << name;
    EXPECT_FALSE(fs::exists(marker)) << name;
  }
  RunCliBrainInput input = inputFor("claude");
  input.files = {{"Prompt-1_v2.txt", "fine"}};
  EXPECT_EQ(outcomeOf(input), "ok\n");
}

TEST_F(CliRunnerTest, TimeLimitKillsTheToolWithEverythingItStarted) {
  fs::path pidFile = base_ / "child.pid";
  // $! is the pid of the background sleep, a child that killing the shell alone would leave
  // running.
  installTool("codex", "sleep 30 & echo $! > '" + pidFile.string() + "'; sleep 30");
  RunCliBrainInput input = inputFor("codex");
  input.timeoutMs = 500;
  EXPECT_EQ(outcomeOf(input), "✗ 本机 CLI 超时。");
  std::string childPid = trimWhite(fileText(pidFile));
  ASSERT_FALSE(childPid.empty());
  // SIGKILL is sent before the run returns, but a loaded machine may take a
  // moment to carry it out.
  for (int i = 0; i < 200 && !processIsGone(childPid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(processIsGone(childPid)) << "the tool's own child outlived it";

  // Zero means no time at all, not the absence of a limit.
  input.timeoutMs = 0;
  EXPECT_EQ(outcomeOf(input), "✗ 本机 CLI 超时。");
}

TEST_F(CliRunnerTest, TimeLimitHoldsWhenADaemonKeepsTheOutputOpen) {
  fs::path pidFile = base_ / "daemon.pid";
  // setsid takes the sleep out of the tool's session, yet it still holds the output pipe open. A
  // runner that waited for end of file would sit here for 30 seconds and not 300 ms.
  installTool("grok", "setsid sleep 30 & echo $! > '" + pidFile.string() + "'; echo started; sleep 30");
  RunCliBrainInput input = inputFor("grok");
  input.timeoutMs = 300;
  EXPECT_EQ(outcomeOf(input), "✗ 本机 CLI 超时。");
  std::string daemonPid = trimWhite(fileText(pidFile));
  ASSERT_FALSE(daemonPid.empty());
  EXPECT_TRUE(processIsGone(daemonPid)) << "the daemon outlived the tool";
}

// Leaving the tool's group and session does not let a helper outlive the
// tool, whether the tool ends by itself or is ended; and nothing of it is
// left behind as a zombie of this process.
TEST_F(CliRunnerTest, WhatLeftTheToolsSessionEndsWithTheToolAndIsCollected) {
  fs::path pidFile = base_ / "helper.pid";
  fs::path helperScript = base_ / "helper.sh";
  // The pid is written under another name and then moved, so whoever sees the file sees a whole
  // pid. exec keeps that pid for the sleep.
  writeScript(helperScript, "echo $$ > '" + pidFile.string() + ".new'; mv '" + pidFile.string() + ".new' '" +
                                pidFile.string() + "'; exec sleep 300");
  // Its streams lead nowhere, so neither the pipes nor the tool's group or
  // session lead to it.
  const std::string detached = "setsid '" + helperScript.string() + "' </dev/null >/dev/null 2>&1 &";
  // Holds the tool back until the helper has recorded itself, so that no case can end before there
  // is a helper to look for.
  const std::string waitForHelper = " while [ ! -f '" + pidFile.string() + "' ]; do sleep 0.01; done; ";
  struct Case {
    std::string name;
    std::string script;
    std::uint64_t timeoutMs;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the tool answers and exits", detached + waitForHelper + "echo answer", 30000, "answer\n"},
      {"the tool fails", detached + waitForHelper + "echo broke >&2; exit 3", 30000, "✗ 本机 CLI 调用失败。broke"},
      {"the tool runs out of time", detached + waitForHelper + "sleep 30", 500, "✗ 本机 CLI 超时。"},
      // The helper's parent ends at once, so it is orphaned while the tool
      // still runs.
      {"orphaned before the tool ends", "sh -c \"" + detached + "\";" + waitForHelper + "sleep 0.2; echo answer",
       30000, "answer\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(pidFile);
    installTool("claude", c.script);
    RunCliBrainInput input = inputFor("claude");
    input.timeoutMs = c.timeoutMs;
    EXPECT_EQ(outcomeOf(input), c.expected);
    const std::string helperPid = trimWhite(fileText(pidFile));
    ASSERT_FALSE(helperPid.empty());
    // Gone from the process table: killed, and collected by whoever
    // adopted it, which is this process while tools run.
    EXPECT_FALSE(fs::exists("/proc/" + helperPid)) << "the helper outlived the tool";
    // Keeps a helper that did survive from sleeping on for 300 seconds after the test.
    if (fs::exists("/proc/" + helperPid)) ::kill(std::stoi(helperPid), SIGKILL);
  }
}

TEST_F(CliRunnerTest, AHelperLeftRunningWithTheOutputOpenEndsWithTheTool) {
  fs::path pidFile = base_ / "helper.pid";
  // The helper inherits the output; the call must neither wait for it nor
  // take what it writes after the tool has ended.
  installTool("claude", "(sleep 5; echo late) & echo $! > '" + pidFile.string() + "'; echo answer");
  RunCliBrainInput input = inputFor("claude");
  input.timeoutMs = 30000;
  EXPECT_EQ(outcomeOf(input), "answer\n");
  std::string helperPid = trimWhite(fileText(pidFile));
  ASSERT_FALSE(helperPid.empty());
  // Two seconds of waiting is less than the helper's own five, so a helper found gone was ended
  // and did not simply finish.
  for (int i = 0; i < 200 && !processIsGone(helperPid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(processIsGone(helperPid)) << "the tool's helper outlived it";
}

TEST_F(CliRunnerTest, ToolSeesNeitherZindrasKeysNorAnyOtherOpenDescriptor) {
  setVariable("ZINDRA_OPENROUTER_KEY", "sk-or-secret");
  setVariable("ZINDRA_TIKHUB_KEY", "tk-secret");
  setVariable("ZINDRA_MCP_AUTH", "Bearer mcp-secret");
  // Shares the prefix of the three keys but must reach the tool, so removal can't go by the
  // prefix. In the script ${NAME-none} prints none only for an unset variable; an empty one would
  // print nothing.
  setVariable("ZINDRA_TEST_PASSED_ON", "kept");
  // As a library would leave one: no close-on-exec.
  int leaked = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(leaked, 0);
  installTool("grok", R"(printf '%s|' "${ZINDRA_OPENROUTER_KEY-none}" "${ZINDRA_TIKHUB_KEY-none}" \
  "${ZINDRA_MCP_AUTH-none}" "${ZINDRA_TEST_PASSED_ON-none}"
for fd in /proc/$$/fd/*; do readlink "$fd"; done
exit 0)");
  std::string outcome = outcomeOf(inputFor("grok"));
  ::close(leaked);
  EXPECT_EQ(outcome.rfind("none|none|none|kept|", 0), 0u) << outcome;
  // In /proc a socket descriptor links to a name that starts with "socket:", so finding one would
  // mean that the leaked descriptor had been passed on.
  EXPECT_EQ(outcome.find("socket:"), std::string::npos) << outcome;
}

TEST_F(CliRunnerTest, AToolThatDoesNotTakeItsWholePromptIsAWriteErrorNotACrash) {
  const std::string brokenPipe = "✗ 没法把提示交给本机 CLI：Broken pipe (os error 32)";
  struct Case {
    std::string name;
    std::string script;
    std::size_t promptBytes;
  };
  // 120 KiB is more than the 64 KiB a Linux pipe holds by default, so the write can't finish
  // unless the tool reads. Even a tool that answers then gets the write error in place of its
  // answer. The third one is still alive when its input closes, so the error does not depend on
  // its exit.
  const std::vector<Case> cases = {
      {"exits at once, answering nothing", "exit 0", 120 * 1024},
      {"answers without reading", "echo answer", 120 * 1024},
      {"closes its input, then answers", "exec 0<&-; sleep 0.2; echo done", 5 * 1024 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installTool("claude", c.script);
    RunCliBrainInput input = inputFor("claude");
    input.stdinText = std::string(c.promptBytes, 'x');
    EXPECT_EQ(outcomeOf(input), brokenPipe);
  }
  // A prompt read whole is no error, however soon the tool ends after it.
  installTool("claude", "cat > /dev/null; echo read");
  RunCliBrainInput input = inputFor("claude");
  input.stdinText = std::string(120 * 1024, 'x');
  EXPECT_EQ(outcomeOf(input), "read\n");
}

TEST_F(CliRunnerTest, FiredTokenKillsTheToolAndAborts) {
  fs::path pidFile = base_ / "tool.pid";
  // Written whole or not at all, so the pid is there once the file is.
  installTool("grok", "echo $$ > '" + pidFile.string() + ".new'; mv '" + pidFile.string() + ".new' '" +
                          pidFile.string() + "'; sleep 30");
  RunCliBrainInput input = inputFor("grok");
  // Far longer than the test should take, so that the token and not the time limit ends the run.
  input.timeoutMs = 60000;

  CancelToken token;
  // input and token are captured by reference and declared before the future, so both outlive the
  // thread.
  auto run = std::async(std::launch::async, [&] { return runCliBrainSync(input, &token); });
  waitForFile(pidFile);
  token.fire();
  EXPECT_THROW(run.get(), AbortError);
  std::string toolPid = trimWhite(fileText(pidFile));
  ASSERT_FALSE(toolPid.empty());
  EXPECT_TRUE(processIsGone(toolPid));

  // Already fired: nothing is started.
  fs::remove(pidFile);
  // The same token is used again: it stays fired, and with the old pid file removed a new one
  // could only come from a tool that had been started.
  EXPECT_THROW(runCliBrainSync(input, &token), AbortError);
  EXPECT_FALSE(fs::exists(pidFile));
}

}  // namespace
}  // namespace zindra
