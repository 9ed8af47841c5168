// What `zindra research` and `zindra cmd` print, on a terminal and into a
// pipe or a file, when outside text carries terminal control sequences.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/terminal_text.h"
#include "core/json.h"
#include "support/fake_tool_home.h"
#include "support/raw_http_server.h"
#include "support/temp_home.h"
#include "support/run_binary.h"
#include "support/terminal_run.h"

namespace zindra::testing {
namespace {

namespace fs = std::filesystem;

// A window title (OSC ... BEL), a screen wipe (CSI), a carriage return that
// would print over the line, and CSI as a C1 control.
const std::string hostile = "先拍\x1b]0;owned\x07开箱\x1b[2J对比\r\xc2\x9b" "31m。";
// U+FFFD in UTF-8. One stands for each control replaced, so the text around it stays readable and
// shows that something was there.
const std::string replacement = "\xEF\xBF\xBD";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Looks for the controls that the hostile text contains, with the C1 one as its two UTF-8 bytes.
// Line feeds and tabs are allowed.
void expectInert(const std::string& shown) {
  for (const char* control : {"\x1b", "\x07", "\r", "\xc2\x9b"}) {
    // The mask is for platforms where char is signed: the byte 0xc2 is reported as 194 and not as
    // -62.
    EXPECT_FALSE(has(shown, control)) << "raw control " << static_cast<int>(control[0] & 0xff) << " in: " << shown;
  }
}

TEST(TerminalText, ControlsOtherThanLineFeedAndTabAreReplaced) {
  struct Case {
    std::string given;
    std::string shown;
  };
  // U+009B takes two bytes and becomes one replacement, while U+00A0, with the same first byte,
  // stays; a lone 0x9b is not valid UTF-8 and is replaced as well. The NUL is added as a string of
  // length one because a literal would end at it.
  const Case cases[] = {
      {"line\nnext\tcolumn", "line\nnext\tcolumn"},
      {"空气炸锅 ok", "空气炸锅 ok"},
      {"a\x1b[31mb", "a" + replacement + "[31mb"},
      {"\x1b]8;;http://x\x1b\\link", replacement + "]8;;http://x" + replacement + "\\link"},
      {"bell\x07 del\x7f nul" + std::string(1, '\0'),
       "bell" + replacement + " del" + replacement + " nul" + replacement},
      {"c1\xc2\x9b" "1m and \xc2\xa0nbsp", "c1" + replacement + "1m and \xc2\xa0nbsp"},
      {"bad \x9b byte", "bad " + replacement + " byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(inertControls(c.given), c.shown) << c.given;
}

TEST(TerminalOutput, AToolsBriefIsInertOnATerminalAndByteExactInAPipeAndAFile) {
  FakeToolHome tools;
  Json answer = {{"terms", {{{"term", "air fryer"}, {"lang", "en"}}}},
                 {"commentThemes", {{{"theme", "东马运费"}, {"count", 5}, {"quote", "Postage?"}}}},
                 {"verdict", hostile},
                 {"heatHeadline", "样本不大"},
                 {"angles", {{{"title", "拍运费表"}, {"do", "开场报价"}, {"evidence", "出现在 8/10 条"}}}}};
  fs::path answerFile = tools.base() / "answer.json";
  std::ofstream(answerFile) << answer.dump();
  // The fake tool reads its input to the end before it answers; quitting earlier could break the
  // pipe while the prompt is still being written.
  tools.installTool("claude", "cat > /dev/null; cat '" + answerFile.string() + "'");
  fs::path outFile = tools.base() / "brief.md";

  // One run checks both ways out: the screen gets the replaced text while the file from --out
  // keeps the exact bytes.
  BinaryResult shown = runZindraOnTerminals({"research", "空气炸锅", "--brain", "claude", "--out", outFile.string()});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  expectInert(shown.out);
  EXPECT_TRUE(has(shown.out, "先拍" + replacement + "]0;owned" + replacement + "开箱")) << shown.out;
  std::ifstream written(outFile, std::ios::binary);
  EXPECT_TRUE(has(std::string(std::istreambuf_iterator<char>(written), {}), hostile));

  BinaryResult piped = runZindra({"research", "空气炸锅", "--brain", "claude"});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_TRUE(has(piped.out, hostile)) << piped.out;
}

TEST(TerminalOutput, ACommandsErrorTextAndResultAreInertOnATerminal) {
  FakeToolHome tools;
  fs::path errorText = tools.base() / "error.txt";
  std::ofstream(errorText, std::ios::binary) << hostile;
  // grok fails with the text on stderr and codex succeeds with it on stdout, so the error path and
  // the result path are each covered.
  tools.installTool("grok", "cat '" + errorText.string() + "' >&2; exit 3");
  tools.installTool("codex", "cat '" + errorText.string() + "'");
  auto call = [](const std::string& kind) {
    return std::vector<std::string>{"cmd", "run_cli_brain",
                                    R"({"input":{"kind":")" + kind + R"(","args":[],"files":[],"timeoutMs":10000}})"};
  };

  BinaryResult failed = runZindraOnTerminals(call("grok"));
  // The tool's own exit code 3 is not passed through; a failed command ends with 1.
  EXPECT_EQ(failed.exitCode, 1);
  expectInert(failed.err);
  // Shows that the message was printed with its controls replaced. Without this, printing nothing
  // would also satisfy expectInert.
  EXPECT_TRUE(has(failed.err, "owned")) << failed.err;
  BinaryResult failedPiped = runZindra(call("grok"));
  EXPECT_TRUE(has(failedPiped.err, hostile)) << failedPiped.err;

  BinaryResult answered = runZindraOnTerminals(call("codex"));
  EXPECT_EQ(answered.exitCode, 0) << answered.err;
  expectInert(answered.out);
  EXPECT_TRUE(has(answered.out, "owned")) << answered.out;
}

// Model names come from the gateway as freely as comments do.
TEST(TerminalOutput, ModelNamesAreInertOnATerminalAndByteExactInAPipe) {
  Json evil = Json::parse(R"({"id":"acme/evil","context_length":128000,
    "architecture":{"input_modalities":["text"],"output_modalities":["text"]},
    "pricing":{"prompt":"0.0000025","completion":"0.00001"}})");
  // Set here and not in the JSON text above, because raw control characters are not allowed inside
  // a JSON string; dump() escapes them for the wire and the program gets the original bytes when
  // it parses the answer.
  evil["name"] = hostile;
  const std::string body = Json{{"data", Json::array({evil})}}.dump();
  RawHttpServer gateway("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  ScopedEnv base("ZINDRA_OPENROUTER_BASE", gateway.url(""));
  ScopedEnv key("ZINDRA_OPENROUTER_KEY", "sk-or-v1-terminal-test");
  // The JSON form needs the check too: JSON requires escapes only for controls below 0x20, so
  // U+009B may appear raw in it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"models"}, {"models", "--json"}}) {
    SCOPED_TRACE(args.size());
    BinaryResult shown = runZindraOnTerminals(args);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    expectInert(shown.out);
    EXPECT_TRUE(has(shown.out, "owned")) << shown.out;
  }
  // Only the plain list can be compared byte for byte, since in JSON the escape character would be
  // written as an escape sequence.
  BinaryResult piped = runZindra({"models"});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_TRUE(has(piped.out, hostile)) << piped.out;
}

}  // namespace
}  // namespace zindra::testing
