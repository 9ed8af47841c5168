// Black-box runs of `zindra compare` over two demo runs in a throw-away home:
// the Markdown it prints is the comparison `zindra cmd compare_runs`
// answers, and the optional model step shows its estimate before its cost.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/json.h"
#include "support/binary_home.h"
#include "support/run_binary.h"

using zindra::compactJson;
using zindra::Json;
using zindra::parseJson;
using zindra::testing::BinaryResult;

namespace {

// Every test gets a BinaryHome of its own. Each call is a separate process, so runs reach a later
// command only through what was stored in that home, and none carry over to another test.
class CompareCommand : public ::testing::Test {
 protected:
  // Dates in the Markdown are local time; the tests read them in UTC.
  BinaryResult zindra(const std::vector<std::string>& args) { return home_.run(args, {"TZ=UTC"}); }
  // The arguments travel as a single command-line argument of compact JSON, so the system's limit
  // on argument length bounds them.
  BinaryResult cmd(const std::string& name, const Json& args) { return zindra({"cmd", name, compactJson(args)}); }

  // Returns the id from the answer, not the `runId` sent in ("rMY" for MY). A failed run is
  // reported with EXPECT because gtest's ASSERT macros need a function returning void.
  std::string demoRun(const std::string& country) {
    BinaryResult run = cmd("run_research", Json{{"runId", "r" + country}, {"keyword", "空气炸锅"}, {"country", country}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return parseJson(run.out)["id"].get<std::string>();
  }

  zindra::testing::BinaryHome home_;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(CompareCommand, PrintsTheComparisonThatTheBridgeAnswersAndSaves) {
  const std::string my = demoRun("MY");
  const std::string sg = demoRun("SG");
  BinaryResult printed = zindra({"compare", my, sg});
  ASSERT_EQ(printed.exitCode, 0) << printed.err;
  BinaryResult answered = cmd("compare_runs", Json{{"a", my}, {"b", sg}});
  ASSERT_EQ(answered.exitCode, 0) << answered.err;
  const Json model = parseJson(answered.out);
  // Byte-for-byte equality, so the checks on the printed text below hold for the bridge's
  // `markdown` too.
  EXPECT_EQ(printed.out, model["markdown"].get<std::string>());

  const std::string& markdown = printed.out;
  // Searching backwards from position 0 can match only at the very start, so the title must open
  // the document.
  EXPECT_EQ(markdown.rfind("# Zindra 对比：空气炸锅：马来西亚 对比 新加坡\n\n", 0), 0u) << markdown;
  EXPECT_TRUE(has(markdown, "> **两边都是演示数据（内置假样本），不是 TikTok 真结果。**\n")) << markdown;
  EXPECT_TRUE(has(markdown, "| 市场 | 马来西亚 | 新加坡 |\n")) << markdown;
  ASSERT_EQ(model["figures"].size(), 5u);
  for (const Json& figure : model["figures"]) {
    // Rebuilds the whole table row from the model's own texts: label, A, B, then change and words
    // joined by " · ".
    const std::string row = "| " + figure["label"].get<std::string>() + " | " + figure["aText"].get<std::string>() +
                            " | " + figure["bText"].get<std::string>() + " | " +
                            figure["changeText"].get<std::string>() + " · " + figure["words"].get<std::string>() + " |\n";
    EXPECT_TRUE(has(markdown, row)) << row << markdown;
  }
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(model["obstacles"].empty());
  for (const Json& pair : model["obstacles"]) {
    EXPECT_TRUE(has(markdown, "- **" + pair["theme"].get<std::string>() + "**：")) << pair.dump();
    EXPECT_TRUE(has(markdown, pair["words"].get<std::string>())) << pair.dump();
  }
  EXPECT_TRUE(has(markdown, "两边没有抽到同一条视频。")) << "the demo markets share no video";
  EXPECT_FALSE(model["pairing"]["ran"].get<bool>());
}

TEST_F(CompareCommand, RefusesMissingAndIdenticalRunsAndBadUsage) {
  const std::string my = demoRun("MY");
  // Well-formed requests that cannot be met exit with 1; a missing argument or an unknown
  // `--brain` value exits with 2.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string mention;
  } cases[] = {
      {{"compare", my, "research_gone"}, 1, "本地历史里没有这场研究了"},
      {{"compare", my, my}, 1, "这是同一场研究"},
      {{"compare", my}, 2, "缺少参数 b"},
      {{"compare", my, "x", "--brain", "gpt"}, 2, "--brain"},
  };
  for (const Case& c : cases) {
    BinaryResult result = zindra(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_TRUE(has(result.err, c.mention)) << result.err;
  }
  // Both ids are equal here as well, yet the message has to name the flag, whose value is a string
  // instead of a boolean.
  BinaryResult flag = cmd("compare_runs", Json{{"a", my}, {"b", my}, {"pairThemes", "yes"}});
  EXPECT_EQ(flag.exitCode, 1);
  EXPECT_TRUE(has(flag.err, "`pairThemes`")) << flag.err;
}

// One run's theme worded differently stands on its own side until the model
// step pairs it; its estimate comes before its cost.
TEST_F(CompareCommand, TheModelStepPairsAThemeWordedDifferently) {
  const std::string my = demoRun("MY");
  const std::string sg = demoRun("SG");
  const Json before = parseJson(cmd("compare_runs", Json{{"a", my}, {"b", sg}}).out);
  // Picks the first theme matched as "same" without the model, so it is known to stand on both
  // sides before one is reworded.
  std::string theme;
  for (const Json& pair : before["obstacles"]) {
    if (pair["pairedBy"] == "same") {
      theme = pair["theme"];
      break;
    }
  }
  ASSERT_FALSE(theme.empty()) << "the demo markets share a theme: " << before["obstacles"].dump();
  // The new wording still starts with the old one, so checks for the old theme must include what
  // follows it, such as the closing "**".
  const std::string reworded = theme + "（换个说法）";

  // Parsed twice: the command prints a JSON string, and that string's text is the archive.
  Json archive = parseJson(parseJson(cmd("load_archive", Json::object()).out).get<std::string>());
  for (Json& entry : archive) {
    // Without the comments the history fits in one command-line argument.
    entry["session"]["commentsByVideo"] = Json::object();
    // Comes after the comments are cleared, so every entry shrinks but only the second run is
    // reworded.
    if (entry["session"]["id"] != sg) continue;
    for (Json& item : entry["session"]["brief"]["obstacles"]) {
      if (item["theme"] == theme) item["theme"] = reworded;
    }
  }
  ASSERT_EQ(cmd("save_archive", Json{{"contents", compactJson(archive)}}).exitCode, 0);

  BinaryResult plain = zindra({"compare", my, sg});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_TRUE(has(plain.out, "- **" + reworded + "**：只在 新加坡")) << plain.out;
  EXPECT_TRUE(plain.err.empty()) << plain.err;

  BinaryResult paired = zindra({"compare", my, sg, "--pair-themes", "--brain", "demo"});
  ASSERT_EQ(paired.exitCode, 0) << paired.err;
  const std::size_t estimate = paired.err.find("模型配对预估：模型 1 次 · 约 ");
  const std::size_t cost = paired.err.find("模型配对花费：模型 1 次 · $0.0000");
  // Both must be found before they are compared: npos is the largest value, so a missing cost
  // would pass as coming later.
  ASSERT_NE(estimate, std::string::npos) << paired.err;
  ASSERT_NE(cost, std::string::npos) << paired.err;
  EXPECT_LT(estimate, cost);
  EXPECT_TRUE(has(paired.err, "（配上 1 对）")) << paired.err;
  EXPECT_TRUE(has(paired.out, "- **" + theme + "**：A「" + theme + "」/ B「" + reworded + "」，")) << paired.out;
  EXPECT_TRUE(has(paired.out, "（模型配对）")) << paired.out;
  EXPECT_FALSE(has(paired.out, "只在 新加坡（")) << paired.out;

  const Json answered =
      parseJson(cmd("compare_runs", Json{{"a", my}, {"b", sg}, {"pairThemes", true}, {"brain", {{"kind", "demo"}}}}).out);
  EXPECT_TRUE(answered["pairing"]["ran"].get<bool>());
  EXPECT_EQ(answered["pairing"]["pairsFound"], 1);
  EXPECT_EQ(answered["pairing"]["cost"]["modelCalls"], 1);
  // The same document but for the time the call took.
  const std::string saved = answered["markdown"];
  // Compares only what precedes the cost text; if that text is absent, find gives npos and substr
  // keeps the whole document.
  EXPECT_EQ(saved.substr(0, saved.find("模型配对花费")), paired.out.substr(0, paired.out.find("模型配对花费")));
}
