// Black-box runs of `zindra research` on the built-in demo data.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/json.h"
#include "support/fake_tool_home.h"
#include "support/raw_http_server.h"
#include "support/run_binary.h"

using zindra::testing::runZindra;

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(ResearchCommand, PrintsTheDemoBriefForMalaysia) {
  auto r = runZindra({"research", "空气炸锅"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
  // that the output begins with this text.
  EXPECT_EQ(r.out.rfind("# Zindra brief：空气炸锅 · 马来西亚\n\n> **演示数据：", 0), 0u) << r.out;
  EXPECT_TRUE(has(r.out, "\n先拍东马运费、Shopee 比价、真假。演示样本，不是全网榜。\n排序规则："));
  // The two comment figures differ on purpose: 5085 is what the videos list, and 800 is what was
  // pulled and could be used for the cross-check.
  EXPECT_TRUE(has(r.out, "## 热度\n\n样本里 7/10 条过 10 万播\n"
                         "样本合计：播放 172.5万 · 点赞 6.4万 · 视频评 5085（交叉用已拉 800 条）。\n"
                         "这是内置演示样本，不是全网指数。\n"));
  EXPECT_TRUE(has(r.out, "## 可拍角度\n\n**1 | 拍东马运费**\n开场正面回答东马运费，别绕生活氛围。\n"
                         "证据：出现在 10/10 条、约 80 条评论\n当地原话：`Postage to Sabah berapa? 🔥`\n\n"
                         "**2 | 拍 Shopee 比价**"));
  EXPECT_TRUE(has(r.out, "## 评论交叉\n\n- **东马运费**：出现在 10/10 条、覆盖约 80 条评论。原话：`Postage to Sabah "
                         "berapa? 🔥`\n- **Shopee 比价**：出现在 10/10 条、覆盖约 80 条评论。原话：`Shopee cheaper sia`\n"
                         "- **真假**：出现在 10/10 条、覆盖约 80 条评论。原话：`Authentic ke? Takut fake`\n"));
  // This mark belongs to a run that was cut short, as in the Ctrl-C test below, and must not show
  // up in a complete one.
  EXPECT_FALSE(has(r.out, "【不完整】"));
  // Progress goes to stderr as plain lines when stderr is not a terminal.
  EXPECT_TRUE(has(r.err, "expand: 正在扩词\n"));
  // The progress lines end with a count of finished items, so the last line of each stage reads
  // 10/10. Other tests wait for such a count to act in the middle of a run.
  EXPECT_TRUE(has(r.err, "comments [10/10]: 正在拉评论，已拉完 10/10 条视频\n"));
  EXPECT_TRUE(has(r.err, "digest [10/10]: 正在写评论摘要，已写完 10/10 条\n"));
  EXPECT_TRUE(has(r.err, "brief: 正在交叉评论写 brief\n"));
}

TEST(ResearchCommand, SingaporeUsesItsOwnSample) {
  auto r = runZindra({"research", "空气炸锅", "--market", "SG"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("# Zindra brief：空气炸锅 · 新加坡\n", 0), 0u);
  // The likes and comments of this sample add up to the same figures as the Malaysian one. The
  // plays tell the two apart: 120.8万 against 172.5万, with 5 instead of 7 videos over 100000.
  EXPECT_TRUE(has(r.out, "样本里 5/10 条过 10 万播"));
  EXPECT_TRUE(has(r.out, "样本合计：播放 120.8万 · 点赞 6.4万 · 视频评 5085（交叉用已拉 800 条）。"));
  EXPECT_TRUE(has(r.err, "search: 正在搜新加坡视频：空气炸锅\n"));
  EXPECT_FALSE(has(r.err, "Malaysia"));
}

TEST(ResearchCommand, JsonPrintsTheWholeSessionAndOutWritesTheBrief) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  auto dir = std::filesystem::temp_directory_path() / ("zindra-cli-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto file = (dir / "brief.md").string();
  auto r = runZindra({"research", "空气炸锅", "--json", "--out", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  zindra::Json session = zindra::Json::parse(r.out);
  std::vector<std::string> keys;
  for (auto it = session.begin(); it != session.end(); ++it) keys.push_back(it.key());
  // Json keeps its members in the order they were added, so this compares the order as well as the
  // names. A new session member has to be added here at its place.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "country", "keyword", "wordPack", "videos", "commentsByVideo",
                                            "digests", "brief", "messages", "dataMode", "sourceId", "quoteCheck",
                                            "numberCheck", "coverage", "runCost"}));
  EXPECT_EQ(session["videos"].size(), 10u);
  // Comparing the dumped text and not the number also pins the notation: a count is written
  // without a decimal point.
  EXPECT_EQ(session["videos"][0]["playCount"].dump(), "412000");
  EXPECT_EQ(session["dataMode"], "demo");
  EXPECT_EQ(session["sourceId"], "mock");
  std::ifstream in(file);
  std::stringstream saved;
  saved << in.rdbuf();
  // The brief exists in three places, and they must agree byte for byte: the file from --out, the
  // brief's markdown and the first message of the session.
  EXPECT_EQ(saved.str(), session["brief"]["markdown"].get<std::string>());
  EXPECT_EQ(session["messages"][0]["content"], session["brief"]["markdown"]);
  std::filesystem::remove_all(dir);
}

TEST(ResearchCommand, EndsWithTheQuoteAndNumberCountsCoverageAndCostOnStderr) {
  auto r = runZindra({"research", "空气炸锅", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  zindra::Json session = zindra::Json::parse(r.out);
  // The text is taken from the session on stdout and searched for on stderr below, so both outputs
  // are held to the same count.
  const std::string count = session["quoteCheck"]["countText"];
  EXPECT_EQ(session["quoteCheck"]["found"], session["quoteCheck"]["total"]);
  EXPECT_EQ(session["quoteCheck"]["quotes"][0]["found"], true);
  EXPECT_TRUE(session["quoteCheck"]["quotes"][0].contains("commentId"));
  // Each of the demo brief's figures holds, and the session says so per figure.
  const zindra::Json& figures = session["numberCheck"];
  EXPECT_EQ(figures["countText"], "数字核对：12/12 个数字对得上样本");
  EXPECT_EQ(figures["figures"].size(), 12u);
  EXPECT_EQ(figures["figures"][0], (zindra::Json{{"where", "angles/0"}, {"member", "evidence"}, {"written", "10/10 条"},
                                                 {"ok", true}}));
  // The lines come after the progress, in this order.
  const std::size_t quotes = r.err.find(count + "\n");
  const std::size_t numbers = r.err.find("\n数字核对：12/12 个数字对得上样本\n");
  const std::size_t coverage = r.err.find("\n覆盖：搜了 ");
  // The 12 model calls are one for the word pack, ten for the digests and one for the brief. The
  // demo brain is counted like the others, at a price of zero.
  const std::size_t cost = r.err.find("\n花费：模型 12 次 · $0.0000 · ");
  const std::size_t estimate = r.err.find("\n预估：模型 2–12 次 · ");
  // This check covers the other positions too. A text that is not found gives npos, the largest
  // size_t, so in the chain below a missing line cannot be smaller than the position after it.
  ASSERT_NE(estimate, std::string::npos) << r.err;
  EXPECT_TRUE(r.err.find("brief: 正在交叉评论写 brief\n") < quotes && quotes < numbers && numbers < coverage &&
              coverage < cost && cost < estimate)
      << r.err;
  EXPECT_TRUE(has(r.err, "10 条视频拉到 800/5085 条评论")) << r.err;
  EXPECT_EQ(session["runCost"]["searchCalls"].get<int>() + session["runCost"]["commentPageCalls"].get<int>() > 0, true);
}

TEST(ResearchCommand, EstimateRunsNothingAndPrintsTheExpectedCalls) {
  // The empty braces are the callback for stderr, which this run does not need. The key is blanked
  // on purpose, so the run would fail if the estimate asked for it. The estimate goes to stdout
  // here, whereas a real run writes it to stderr.
  auto r = runZindra({"research", "空气炸锅", "--estimate", "--source", "tikhub"}, {}, {"ZINDRA_TIKHUB_KEY="});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("预估：模型 2–12 次 · ", 0), 0u) << r.out;
  EXPECT_TRUE(has(r.out, "；数据 ")) << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;  // no progress: nothing ran, no key was needed

  auto json = runZindra({"research", "空气炸锅", "--estimate", "--json", "--market", "SG"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  zindra::Json estimate = zindra::Json::parse(json.out);
  EXPECT_EQ(estimate["modelCallsLow"], 2);
  // One word pack, ten digests and one brief make 12, the number a full demo run reports as its
  // cost.
  EXPECT_EQ(estimate["modelCallsHigh"], 12);
  EXPECT_EQ(estimate["commentPageCallsLow"], 1);
  EXPECT_EQ(estimate["commentPageCallsHigh"], 400);
  EXPECT_EQ(estimate["searchCallsLow"], 2);    // the keyword alone, in two windows
  // 24 is twelve terms times two windows.
  EXPECT_EQ(estimate["searchCallsHigh"], 24);  // the most terms an expanded pack keeps, in two windows
  EXPECT_EQ(estimate["modelCostHighUsd"], 0);
}

// Status 2 stands for a command that is refused as typed. A run that starts and then fails ends
// with 1, and an interrupted one with 4. The values 0 and 9 lie just outside the range for
// --parallel, since 8 is accepted in the last test. The limit of 100 characters for the keyword
// holds for --estimate as well.
TEST(ResearchCommand, RejectsBadUsageWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"research"}, "keyword"},
      {{"research", "空气炸锅", "--market", "TH"}, "TH"},
      {{"research", "空气炸锅", "--brain", "gpt"}, "gpt"},
      {{"research", "空气炸锅", "--source", "mock", "--mcp-url", "http://127.0.0.1:9/mcp"}, "--source custom"},
      {{"research", "   "}, "关键词不能为空"},
      {{"research", "空气炸锅", "--parallel", "0"}, "--parallel"},
      {{"research", "空气炸锅", "--parallel", "9"}, "--parallel"},
      {{"research", "空气炸锅", "--parallel", "two"}, "--parallel"},
      {{"research", std::string(101, 'x')}, "关键词太长：最多 100 个字，现在 101 个。"},
      {{"research", std::string(101, 'x'), "--estimate"}, "关键词太长"},
      {{"nonsense"}, "nonsense"},
  };
  for (const auto& c : cases) {
    auto r = runZindra(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args.back();
    EXPECT_TRUE(has(r.err, c.message)) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(ResearchCommand, CtrlCWritesAnIncompleteBriefFromWhatWasGathered) {
  bool sent = false;
  // The callback gets the process id and the stderr text so far. It can run again after the count
  // has appeared, so the flag makes sure that the signal is sent once. A second one could change
  // how the run ends.
  auto r = runZindra({"research", "空气炸锅"}, [&](pid_t pid, const std::string& err) {
    if (!sent && has(err, "[3/10]")) {
      kill(pid, SIGINT);
      sent = true;
    }
  });
  // Without this check, a run that ended before the signal could be taken for a failure of the
  // interrupt handling.
  ASSERT_TRUE(sent);
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_EQ(r.out.rfind("# 【不完整】Zindra brief：空气炸锅 · 马来西亚\n", 0), 0u) << r.out;
  // The text stops before the number because it depends on how far the run got when the signal
  // arrived.
  EXPECT_TRUE(has(r.out, "> 缺口：10 条里只完成 "));
  EXPECT_TRUE(has(r.err, "brief: 正在用不完整数据写 brief"));
}

// The command line's refusals are Chinese, keep what the seller typed (cut
// to 80 characters) and exit 2.
TEST(ResearchCommand, UsageMistakesAreRefusedInChinese) {
  // The whole of stderr is compared, not a part of it, so an additional line fails the test too.
  // Mistakes found while reading the arguments start with "zindra：" and point to --help. The check
  // of the keyword's bytes belongs to the command itself and starts with "zindra research:".
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {{"research"}, "zindra：缺少参数 keyword。\n用 --help 查看用法。\n"},
      {{"research", "空气炸锅", "多余"}, "zindra：多了用不上的参数：“多余”。\n用 --help 查看用法。\n"},
      {{"research", "空气炸锅", "--brain", "gpt"},
       "zindra：参数 --brain 不对：脑子只能是 demo、openrouter、claude、codex 或 grok，收到的是“gpt”。\n用 --help 查看用法。\n"},
      {{"research", "空气炸锅", "--source", "tikhubb"},
       "zindra：参数 --source 不对：不认识的数据源类型“tikhubb”：只能是 mock、tikhub 或 custom。\n用 --help 查看用法。\n"},
      {{"research", "空气炸锅", "--market", std::string(200, 'M')},
       "zindra：参数 --market 不对：国家只能是 MY（马来西亚）或 SG（新加坡），收到的是“" + std::string(80, 'M') +
           "…”。\n用 --help 查看用法。\n"},
      {{"research", "空气炸锅", "--market"}, "zindra：参数 --market 后面缺它的值。\n用 --help 查看用法。\n"},
      {{"research", "空气炸锅", "--json=maybe"}, "zindra：参数 --json 的值不对。\n用 --help 查看用法。\n"},
      {{"research", "空气炸锅", "--market", "MY", "--market", "SG"}, "zindra：参数 --market 只能给一次。\n用 --help 查看用法。\n"},
      {{"serve", "--port", "http"}, "zindra：参数 --port 不对：端口只能是 0 到 65535 的整数，收到的是“http”。\n用 --help 查看用法。\n"},
      {{"keys"}, "zindra：缺少子命令。\n用 --help 查看用法。\n"},
      {{"searchh"}, "zindra：没有命令“searchh”。\n用 --help 查看用法。\n"},
      // Bytes that are no text never reach the brief's title or a prompt.
      {{"research", "\xff\xfe空气"}, "zindra research: 关键词不是有效的 UTF-8 文本。\n"},
  };
  for (const Case& c : cases) {
    // The trace names the case in a failure of either the status, stderr or stdout, so the three
    // checks need no message of their own.
    SCOPED_TRACE(c.args.back());
    auto r = runZindra(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, c.shown);
    EXPECT_EQ(r.out, "");
  }
}

TEST(ResearchCommand, WriteFailureOfOutIsReported) {
  auto r = runZindra({"research", "空气炸锅", "--out", "/nonexistent-dir/brief.md"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(has(r.err, "/nonexistent-dir/brief.md"));
  // The brief is still printed when the file cannot be written, so the result of the run is not
  // lost with it.
  EXPECT_TRUE(has(r.out, "# Zindra brief"));
}

// Whatever stands at the place that is not a file (a device, a pipe, a
// socket, a folder) is refused and stays what it was: a rename would make
// it a plain file, even /dev/full when run as root.
TEST(ResearchCommand, OutRefusesAnythingButARegularFileAndLeavesItAsItIs) {
  zindra::testing::FakeToolHome place;
  const std::filesystem::path device = place.base() / "full";
  // Creating a device node usually needs root. Where it is not allowed, the device case is left
  // out below and the others still run. Device 1, 7 is the number of /dev/full on Linux, so the
  // test has a node of its own and does not risk the real one.
  const bool madeDevice = ::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0;
  const std::filesystem::path pipe = place.base() / "pipe";
  // Nothing reads from this pipe. Opening it for writing in the usual way would block until a
  // reader came, so the kind has to be checked before the open.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::filesystem::path folder = place.base() / "folder";
  std::filesystem::create_directory(folder);
  const std::filesystem::path linkToPipe = place.base() / "link-to-pipe";
  // The link shows that the check looks at what a link points to: the expected message speaks of a
  // pipe, not of a link.
  std::filesystem::create_symlink(pipe, linkToPipe);
  struct Case {
    std::filesystem::path target;
    const char* kind;
    std::filesystem::file_type type;
  };
  std::vector<Case> cases = {{pipe, "管道", std::filesystem::file_type::fifo},
                             {folder, "文件夹", std::filesystem::file_type::directory},
                             {linkToPipe, "管道", std::filesystem::file_type::fifo}};
  if (madeDevice) cases.push_back({device, "设备", std::filesystem::file_type::character});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = runZindra({"research", "空气炸锅", "--out", c.target.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, "没法写入 " + c.target.string() + "（那里是" + c.kind + "，不是普通文件；没有改动它）"))
        << r.err;
    // status follows links, so for the link this looks at the pipe behind it. Had a rename
    // replaced the link with a plain file, the type would be regular and the check would fail.
    EXPECT_EQ(std::filesystem::status(c.target).type(), c.type);
  }
}

// A folder that is not there is not made for --out, and a write that fails
// half-way leaves the earlier brief as it was.
TEST(ResearchCommand, OutMakesNoFoldersAndAFailedWriteKeepsTheOldBrief) {
  zindra::testing::FakeToolHome place;
  const std::filesystem::path missing = place.base() / "missing" / "brief.md";
  auto r = runZindra({"research", "空气炸锅", "--out", missing.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(has(r.err, "没有文件夹 " + missing.parent_path().string())) << r.err;
  // The parent folder is checked and not the file, because a folder created before the write
  // failed would otherwise go unnoticed.
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

  // Files may grow to one 512-byte block only, and going beyond is an error
  // rather than a signal: the brief cannot be written whole.
  const std::filesystem::path brief = place.base() / "brief.md";
  // The temporary stream is closed at the end of the statement, so the old brief is on disk before
  // the command starts.
  std::ofstream(brief) << "the brief from yesterday\n";
  const std::filesystem::path limited = place.base() / "limited.sh";
  // An ignored signal and a file size limit both survive exec, so they apply to the real program.
  // The script passes its arguments on unchanged. The limit concerns files and not pipes, which is
  // why the brief can still arrive whole on stdout.
  zindra::testing::FakeToolHome::writeScript(
      limited, "trap '' XFSZ\nulimit -f 1\nexec '" + zindra::testing::zindraBinary() + "' \"$@\"");
  // The binary's path is written into the script before this variable points to the script. In the
  // reverse order the script could end up starting itself.
  zindra::testing::ScopedEnv binary("ZINDRA_BIN", limited.string());
  r = runZindra({"research", "空气炸锅", "--out", brief.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(has(r.err, "没法写入 " + brief.string())) << r.err;
  EXPECT_TRUE(has(r.out, "# Zindra brief"));
  std::ifstream kept(brief);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the brief from yesterday\n");
  // The failed write must also clean up: a leftover temporary file next to the brief would have
  // this mark in its name.
  for (const auto& entry : std::filesystem::directory_iterator(place.base())) {
    EXPECT_FALSE(has(entry.path().filename().string(), ".tmp-")) << entry.path();
  }
}

TEST(ResearchCommand, OpenRouterBrainWritesTheBriefFromTheGatewaysAnswers) {
  // One answer that serves every prompt: terms for the word pack, themes for
  // the digests, the brief's members for the brief.
  zindra::Json content = {{"terms", {{{"term", "air fryer"}, {"lang", "en"}}}},
                          {"commentThemes", {{{"theme", "东马运费"}, {"count", 5}, {"quote", "Postage?"}}}},
                          {"verdict", "先拍开箱对比。"},
                          {"heatHeadline", "样本不大"},
                          {"angles", {{{"title", "拍运费表"}, {"do", "开场报价"}, {"evidence", "出现在 8/10 条"}}}}};
  // The content is dumped to a string first because the gateway's answer carries the model's text
  // as a string inside the outer JSON. Its inner quotes are therefore escaped twice over, once per
  // dump.
  std::string body = zindra::Json{{"choices", {{{"message", {{"content", content.dump()}}}}}}}.dump();
  zindra::testing::RawHttpServer gateway("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  std::string base = gateway.url("");
  auto r = runZindra({"research", "空气炸锅", "--brain", "openrouter", "--model", "test/model"}, {},
                     {"ZINDRA_OPENROUTER_BASE=" + base, "ZINDRA_OPENROUTER_KEY=sk-secret-value"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(has(r.out, "\n先拍开箱对比。\n"));
  EXPECT_TRUE(has(r.out, "**1 | 拍运费表**\n开场报价\n证据：出现在 8/10 条"));
  // The key is searched for in both outputs, since an echoed request or an error text could reveal
  // it in either.
  EXPECT_FALSE(has(r.out + r.err, "sk-secret-value"));
  // 1 expansion + 10 digests + 1 brief, each one request with the chosen model.
  // (The price of a model off the built-in list is looked up in the listing.)
  auto requests = gateway.requests();
  // Requests are counted by method and path because the price lookup reaches the same server and
  // would make the total larger than 12.
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const std::string& r) { return r.starts_with("POST /api/v1/chat/completions "); }),
            12);
  EXPECT_TRUE(has(requests.at(0), R"("model":"test/model")"));
}

TEST(ResearchCommand, OpenRouterWithoutAKeyEndsWithoutABrief) {
  auto home = std::filesystem::temp_directory_path() / ("zindra-nokey-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  // The home is new and empty, the variables are blank and the bus address leads nowhere. That way
  // a key stored on the machine that runs the tests cannot turn this into a real run.
  auto r = runZindra({"research", "空气炸锅", "--brain", "openrouter"}, {},
                     {"HOME=" + home.string(), "XDG_DATA_HOME=", "ZINDRA_OPENROUTER_KEY=",
                      "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent-zindra-bus"});
  // The folder is removed before the checks, so a failing one does not leave it behind.
  std::filesystem::remove_all(home);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_TRUE(has(r.err, "还没有配置脑子：请粘贴 OpenRouter API Key。\n")) << r.err;
}

namespace {

// A home without stored keys and without a reachable keychain.
std::vector<std::string> keylessEnvironment(const std::filesystem::path& home) {
  // The variables are set to blank instead of being left out, so a value from the surrounding
  // shell does not take effect.
  return {"HOME=" + home.string(), "XDG_DATA_HOME=", "ZINDRA_OPENROUTER_KEY=", "ZINDRA_TIKHUB_KEY=",
          "ZINDRA_MCP_AUTH=", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent-zindra-bus"};
}

}  // namespace

TEST(ResearchCommand, LiveSourcesWithoutTheirSettingsStopBeforeAnyRequest) {
  auto home = std::filesystem::temp_directory_path() / ("zindra-nosource-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"research", "空气炸锅", "--source", "tikhub"}, "还没有配置数据源：请粘贴 TikHub API Key。"},
      {{"research", "空气炸锅", "--source", "custom"}, "还没有填写自定义 MCP 地址。"},
  };
  for (const auto& c : cases) {
    auto r = runZindra(c.args, {}, keylessEnvironment(home));
    // Missing settings end with status 1 and not 2: the command was typed correctly, but the run
    // cannot start.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(has(r.err, c.message)) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  std::filesystem::remove_all(home);
}

TEST(ResearchCommand, TikHubGetsTheKeyOnceAsBearerAndARefusalReadsAsTheUsersLine) {
  // Content-Length has to match the body, which is 27 bytes long. If the text is changed, this
  // number must change with it.
  zindra::testing::RawHttpServer tikhub(
      "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: 27\r\nConnection: close\r\n\r\n"
      "{\"detail\":\"Invalid token.\"}");
  // The key is given with the word Bearer in front, as it might be pasted. The header expected
  // below has that word once, so it must not be added again.
  auto r = runZindra({"research", "空气炸锅", "--source", "tikhub"}, {},
                     {"ZINDRA_TIKHUB_MCP_ENDPOINT=" + tikhub.url("/tiktok/mcp"), "ZINDRA_TIKHUB_KEY=Bearer tk-secret"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(has(r.err, "TikHub Key 无效。")) << r.err;
  EXPECT_FALSE(has(r.out + r.err, "tk-secret"));
  auto requests = tikhub.requests();
  // One request means that a refused key is neither retried nor followed by further calls.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(has(requests[0], "POST /tiktok/mcp HTTP/1.1\r\n")) << requests[0];
  EXPECT_TRUE(has(requests[0], "Authorization: Bearer tk-secret\r\n")) << requests[0];
}

TEST(ResearchCommand, ALocalToolWritesTheBrief) {
  zindra::testing::FakeToolHome tools;
  // One answer for every prompt, as in the OpenRouter run above; the tool
  // must be called with its profile and given the prompt on stdin.
  zindra::Json answer = {{"terms", {{{"term", "air fryer"}, {"lang", "en"}}}},
                         {"commentThemes", {{{"theme", "东马运费"}, {"count", 5}, {"quote", "Postage?"}}}},
                         {"verdict", "先拍开箱对比。"},
                         {"heatHeadline", "样本不大"},
                         {"angles", {{{"title", "拍运费表"}, {"do", "开场报价"}, {"evidence", "出现在 8/10 条"}}}}};
  std::filesystem::path answerFile = tools.base() / "answer.json";
  std::ofstream(answerFile) << answer.dump();
  // The script checks how it is called and ends with its own status for each mistake: 3 if the
  // first argument is not --bare, 4 if the prompt on stdin lacks the heading for the system rules.
  // The answer is read from a file so that its quotes need no escaping for the shell.
  tools.installTool("claude", "[ \"$1\" = --bare ] || exit 3\ncat > prompt.txt\ngrep -q '【系统要求】' prompt.txt || exit 4\ncat '" +
                                  answerFile.string() + "'");
  auto r = runZindra({"research", "空气炸锅", "--brain", "claude"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(has(r.out, "\n先拍开箱对比。\n")) << r.out;
}

// Each call of a local tool is a whole coding agent: however many calls the
// run may have in flight, at most two of them are tools running at once. The
// tool notes how many runs it sees when it starts.
TEST(ResearchCommand, ALocalToolRunsAtMostTwoAtOnce) {
  zindra::testing::FakeToolHome tools;
  const std::string runs = (tools.base() / "runs").string();
  const std::string seen = (tools.base() / "seen").string();
  std::filesystem::create_directories(runs);
  // Each run makes a folder named after its process id, counts the folders and removes its own at
  // the end. The folder comes before the count, so a run alone sees 1 and the later of two sees 2.
  // The pause keeps runs alive long enough to overlap. Reading stdin to the end lets the caller
  // write the whole prompt.
  tools.installTool("claude", "cat > /dev/null\n"
                              "mkdir '" + runs + "/run.'$$\n"
                              "ls '" + runs + "' | grep -c '^run\\.' >> '" + seen + "'\n"
                              "sleep 0.3\n"
                              "rmdir '" + runs + "/run.'$$\n"
                              "echo '{}'");
  auto r = runZindra({"research", "空气炸锅", "--brain", "claude", "--parallel", "8"});
  // The tool answers with an empty object, and the run must still succeed, so digests and a brief
  // without content are no error.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::ifstream counts(seen);
  std::vector<int> running;
  for (int count = 0; counts >> count;) running.push_back(count);
  ASSERT_EQ(running.size(), 12u);  // the word pack, ten digests and the brief
  // The highest count must be exactly 2. A 3 would break the limit despite --parallel 8, and a 1
  // would mean that the calls ran one after another and the limit was not tested.
  EXPECT_EQ(*std::max_element(running.begin(), running.end()), 2);
}
