// Black-box runs of `zindra cmd` with a throw-away home directory.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "core/json.h"
#include "support/binary_home.h"
#include "support/run_binary.h"

using zindra::compactJson;
using zindra::Json;
using zindra::parseJson;
using zindra::testing::BinaryResult;
namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture object for each test, so home_ and whatever the binary wrote
// there are not carried from one test to the next. Within a test, calls share state through the
// files under that home.
class CmdCommand : public ::testing::Test {
 protected:
  // Puts "cmd" ahead of the given words, so cmd({"list_runs"}) runs the binary as `cmd list_runs`.
  // The result holds the exit code and both output streams.
  BinaryResult cmd(const std::vector<std::string>& args) {
    std::vector<std::string> all{"cmd"};
    all.insert(all.end(), args.begin(), args.end());
    return home_.run(all);
  }
  fs::path dataDir() const { return home_.dataDir(); }

  zindra::testing::BinaryHome home_;
};

}  // namespace

TEST_F(CmdCommand, HistoryStartsEmptyAndAScriptCanReplaceIt) {
  auto first = cmd({"load_archive"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  // The answer is itself a JSON string whose text is an array, which is why an empty history
  // prints as a quoted [] and a newline.
  EXPECT_EQ(first.out, "\"[]\"\n");
  EXPECT_EQ(cmd({"list_runs"}).out, "{\"runs\":[],\"version\":0,\"notices\":[]}\n");
  // Has to stay ahead of the first save_archive, which is what brings the data directory into
  // being.
  EXPECT_FALSE(fs::exists(dataDir())) << "reading must create nothing";

  const std::string valid = R"({"savedAt":1700000000000,"session":{"id":"research_x","keyword":"风扇","brief":{"markdown":"# x"}}})";
  // Assigning a std::string makes contents one JSON string, not a nested array. Of its two entries
  // the second has text for savedAt; the load below expects only the first back, so one bad entry
  // is dropped without failing the save.
  Json contents = "[" + valid + R"(,{"savedAt":"yesterday","session":{"id":"research_y"}}])";
  auto save = cmd({"save_archive", compactJson(Json{{"contents", contents}})});
  EXPECT_EQ(save.exitCode, 0) << save.err;
  EXPECT_EQ(save.out, "null\n");
  struct stat info {};
  ASSERT_EQ(stat((dataDir() / "history.db").c_str(), &info), 0);
  // The mask keeps just the permission bits, as st_mode also carries the file type. 0600 is read
  // and write for the owner.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  EXPECT_FALSE(fs::exists(dataDir() / "archive.json"));
  // Compared byte for byte, so the kept entry must come back with its members in the same order
  // and no added spacing.
  EXPECT_EQ(cmd({"load_archive"}).out, compactJson(Json("[" + valid + "]")) + "\n");
  EXPECT_EQ(cmd({"export_brief", R"({"id":"research_x"})"}).out, "\"# x\"\n");

  // One text is valid JSON but no array, the other does not parse. Both must exit with 1, and the
  // load after the loop shows that neither touched the stored entry.
  for (const char* refused : {"{\"a\":1}", "not json"}) {
    auto bad = cmd({"save_archive", compactJson(Json{{"contents", refused}})});
    EXPECT_EQ(bad.exitCode, 1) << refused;
    EXPECT_NE(bad.err.find("历史保持原样"), std::string::npos) << bad.err;
  }
  EXPECT_EQ(cmd({"load_archive"}).out, compactJson(Json("[" + valid + "]")) + "\n");
}

// Each process records through its own connection; none may lose another's
// run.
TEST_F(CmdCommand, RunsRecordedAtOnceByThreeProcessesAreAllKept) {
  std::vector<std::thread> runs;
  // Sized before any thread starts: each thread writes only its own element and the vector never
  // reallocates, so no lock is needed.
  std::vector<BinaryResult> results(3);
  for (int i = 0; i < 3; ++i) {
    // i is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference and outlives them, since they are joined below.
    runs.emplace_back([&, i] {
      results[i] = cmd({"run_research", compactJson(Json{{"runId", "r" + std::to_string(i)},
                                                          {"keyword", "空气炸锅" + std::to_string(i)},
                                                          {"country", i == 1 ? "SG" : "MY"}})});
    });
  }
  for (auto& run : runs) run.join();
  // Ids are compared as sets because the order in which the three processes finish is not fixed.
  std::set<std::string> recorded;
  for (const BinaryResult& result : results) {
    // Ends the test at the first failed run, before its output is parsed as a view.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Json view = parseJson(result.out);
    EXPECT_EQ(view["report"]["keyword"], view["keyword"]);
    EXPECT_TRUE(view["demo"].get<bool>());
    recorded.insert(view["id"].get<std::string>());
  }
  Json list = parseJson(cmd({"list_runs"}).out);
  std::set<std::string> listed;
  for (const Json& row : list["runs"]) listed.insert(row["id"].get<std::string>());
  EXPECT_EQ(listed, recorded);

  // Whichever run is listed first will do, so the id is read from the list instead of assumed to
  // be that of a given thread.
  const std::string id = list["runs"][0]["id"];
  Json opened = parseJson(cmd({"open_run", compactJson(Json{{"id", id}})}).out);
  EXPECT_EQ(opened["id"], id);
  EXPECT_EQ(opened["report"]["stats"]["videoCount"], list["runs"][0]["videoCount"]);
  EXPECT_EQ(cmd({"delete_run", compactJson(Json{{"id", id}})}).exitCode, 0);
  // Two rows after one deletion also proves there were three before, which the set comparison
  // alone would not show if two runs shared an id.
  EXPECT_EQ(parseJson(cmd({"list_runs"}).out)["runs"].size(), 2u);
  auto gone = cmd({"open_run", compactJson(Json{{"id", id}})});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.err.find("本地历史里没有这场研究了"), std::string::npos) << gone.err;
}

TEST_F(CmdCommand, SecretsFallBackToAnOwnerOnlyFileWithoutACredentialStore) {
  EXPECT_EQ(cmd({"get_secret", R"({"key":"tikhub_key"})"}).out, "null\n");
  auto set = cmd({"set_secret", R"({"key":"tikhub_key","value":"tk-123"})"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  // Neither stream may echo the value that was just stored.
  EXPECT_EQ(set.out.find("tk-123"), std::string::npos);
  EXPECT_EQ(set.err.find("tk-123"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat((dataDir() / "secrets.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  EXPECT_EQ(cmd({"get_secret", R"({"key":"tikhub_key"})"}).out, "\"tk-123\"\n");
  EXPECT_EQ(cmd({"set_secret", R"({"key":"tikhub_key","value":""})"}).exitCode, 0);
  EXPECT_EQ(cmd({"get_secret", R"({"key":"tikhub_key"})"}).out, "null\n");
}

TEST_F(CmdCommand, BadNamesAndArgumentsFailWithTheBridgeText) {
  // Each of the mentions must appear in stderr. For set_secret without a value that means both the
  // command's name and `value`; for a nested member it is the dotted path, `input.args`. The first
  // case differs from a real command only in its capital L, so names are case-sensitive.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> mentions;
  } cases[] = {
      {{"Load_archive"}, {"没有这个命令：“Load_archive”。"}},
      {{"set_secret", R"({"key":"k"})"}, {"set_secret", "`value`"}},
      {{"write_file", R"({"path":7,"contents":""})"}, {"write_file", "`path`"}},
      {{"run_cli_brain", R"({"input":{"kind":"claude","files":[]}})"}, {"run_cli_brain", "`input.args`"}},
      {{"get_secret", "{not json"}, {"命令 get_secret 的参数不是有效的 JSON。"}},
      {{"get_secret", "[]"}, {"命令 get_secret 的参数应是一个 JSON 对象。"}},
  };
  for (const auto& c : cases) {
    auto r = cmd(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args[0];
    // Errors go to stderr alone, so a script reading stdout cannot take one for an answer.
    EXPECT_TRUE(r.out.empty());
    for (const auto& m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
  }
}

TEST_F(CmdCommand, DetectsNoCliOnABareMachineAndFetchesOverLoopback) {
  auto detect = cmd({"detect_clis"});
  EXPECT_EQ(detect.exitCode, 0) << detect.err;
  zindra::Json presence = zindra::Json::parse(detect.out);
  std::vector<std::string> keys;
  for (auto it = presence.begin(); it != presence.end(); ++it) keys.push_back(it.key());
  // A vector comparison checks order too. grok, claude, codex is not alphabetical, so this passes
  // only if Json keeps members in the order they were written.
  EXPECT_EQ(keys, (std::vector<std::string>{"grok", "claude", "codex"}));

  httplib::Server server;
  server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.status = 201;
    res.set_header("X-Demo", "yes");
    res.set_content("你好", "text/plain; charset=utf-8");
  });
  // Binding here, before the thread starts, lets the system pick a free port and makes it known in
  // time for the URL.
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/hello";
  auto fetched = cmd({"http_fetch", R"({"url":")" + url + R"(","method":"GET","headers":[]})"});
  // Stop and join come before the ASSERT below: it returns from the test on failure, and
  // destroying a thread that is still joinable terminates the process.
  server.stop();
  serving.join();
  ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
  zindra::Json out = zindra::Json::parse(fetched.out);
  EXPECT_EQ(out["status"], 201);
  EXPECT_EQ(out["body"], "你好");
  // The server sent X-Demo; the name is expected in lower case, as a name and value pair.
  // Searching the raw text pins the spacing as well.
  EXPECT_NE(fetched.out.find(R"(["x-demo","yes"])"), std::string::npos) << fetched.out;
  // The first newline found must be the last character, which rules out output spread over several
  // lines.
  EXPECT_EQ(fetched.out.find('\n'), fetched.out.size() - 1) << "one line of compact JSON";
}

TEST_F(CmdCommand, KeysAreSetFromStdinAndShownOnlyAsStoredOrNot) {
  // HOME is the directory cmd() also uses, so a key stored through `keys` can be read back with
  // get_secret. The bus address leads nowhere, which keeps a desktop keyring out of the test.
  auto env = std::vector<std::string>{"HOME=" + home_.dir().string(), "XDG_DATA_HOME=", "ZINDRA_TIKHUB_KEY=",
                                      "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent-zindra-bus"};
  // The last argument is fed to stdin. Its spaces and newline must be gone when the key is read
  // back.
  auto set = zindra::testing::runZindra({"keys", "set", "tikhub"}, {}, env, "  tk-hidden-42 \n");
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(cmd({"get_secret", R"({"key":"tikhub_key"})"}).out, "\"tk-hidden-42\"\n") << "stored trimmed";
  auto status = zindra::testing::runZindra({"keys", "status"}, {}, env);
  EXPECT_EQ(status.exitCode, 0);
  EXPECT_EQ(status.out, "openrouter: 未保存\ntikhub: 已保存\ncustom-auth: 未保存\n");
  // Searching for a prefix of the key in all four streams also catches output that shows only part
  // of it.
  EXPECT_EQ((set.out + set.err + status.out + status.err).find("tk-hidden"), std::string::npos);
  EXPECT_EQ(zindra::testing::runZindra({"keys", "set", "tikhub"}, {}, env, "\n").exitCode, 0);
  EXPECT_EQ(cmd({"get_secret", R"({"key":"tikhub_key"})"}).out, "null\n") << "an empty value deletes";
  // An unknown key name exits with 2, apart from the 1 that a failing cmd gives.
  EXPECT_EQ(zindra::testing::runZindra({"keys", "set", "github"}, {}, env).exitCode, 2);
}

// A member of the wrong type costs that member alone; a file that does not
// read as an object at all is named, and moved aside rather than written over.
TEST_F(CmdCommand, ADamagedSecretsFileLosesNoKeyItStillHolds) {
  auto env = std::vector<std::string>{"HOME=" + home_.dir().string(), "XDG_DATA_HOME=", "ZINDRA_OPENROUTER_KEY=",
                                      "ZINDRA_TIKHUB_KEY=", "ZINDRA_MCP_AUTH=",
                                      "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent-zindra-bus"};
  // Nothing has run yet in this home, so the directory must be made before the file can be
  // written.
  std::filesystem::create_directories(dataDir());
  const auto secrets = dataDir() / "secrets.json";
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // the next process reads it. The null for tikhub_key has to count as not stored, without costing
  // the two keys beside it.
  std::ofstream(secrets) << R"({"openrouter_key":"sk-or-v1-kept","tikhub_key":null,"custom_mcp_auth":"Token kept"})";
  auto status = zindra::testing::runZindra({"keys", "status"}, {}, env);
  EXPECT_EQ(status.out, "openrouter: 已保存\ntikhub: 未保存\ncustom-auth: 已保存\n");
  ASSERT_EQ(zindra::testing::runZindra({"keys", "set", "tikhub"}, {}, env, "th-new\n").exitCode, 0);
  EXPECT_EQ(zindra::testing::runZindra({"keys", "status"}, {}, env).out,
            "openrouter: 已保存\ntikhub: 已保存\ncustom-auth: 已保存\n");

  // The text stops inside the tikhub_key string, so it is no JSON object. Although openrouter_key
  // is complete in it, all three names are then expected to show as not stored.
  const std::string cutShort = R"({"openrouter_key":"sk-or-v1-kept","tikhub_key":"th-)";
  std::ofstream(secrets, std::ios::trunc) << cutShort;
  status = zindra::testing::runZindra({"keys", "status"}, {}, env);
  EXPECT_EQ(status.out, "openrouter: 未保存\ntikhub: 未保存\ncustom-auth: 未保存\n");
  EXPECT_NE(status.err.find("读不懂"), std::string::npos) << status.err;
  auto set = zindra::testing::runZindra({"keys", "set", "custom-auth"}, {}, env, "Token new\n");
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_NE(set.err.find("已原样挪到 " + secrets.string() + ".damaged-"), std::string::npos) << set.err;
  // The ending of the new file name is not known here, so the directory is searched by prefix and
  // the contents compared with the cut text byte for byte.
  bool movedWhole = false;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir())) {
    std::ifstream in(entry.path());
    if (entry.path().filename().string().rfind("secrets.json.damaged-", 0) == 0) {
      movedWhole = std::string(std::istreambuf_iterator<char>(in), {}) == cutShort;
    }
  }
  EXPECT_TRUE(movedWhole);
  // The new file begins with just the key that was set; openrouter_key survives only in the file
  // moved aside.
  EXPECT_EQ(zindra::testing::runZindra({"keys", "status"}, {}, env).out,
            "openrouter: 未保存\ntikhub: 未保存\ncustom-auth: 已保存\n");
}
