#include "bridge/engine_commands.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

#include "bridge/command_table.h"
#include "bridge/dispatcher.h"
#include "bridge/run_registry.h"
#include "support/hostile_server.h"
#include "support/temp_home.h"

namespace zindra {
namespace {

// The engine's commands behind a real dispatcher, with the events they send
// collected as a transport would forward them, and the history in a
// throw-away home.
class EngineCommandsTest : public ::testing::Test {
 protected:
  EngineCommandsTest() : dispatcher_(table()) {}

  CommandTable table() {
    return commandTable(FrontDoor{.engineEvents = [this](const std::string& name, const Json& payload) {
      std::lock_guard lock(mutex_);
      events_.push_back(Json{{"name", name}, {"payload", payload}});
    }});
  }

  std::vector<Json> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clearEvents() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

  static Json resultOf(const CommandOutcome& outcome) {
    if (auto* error = std::get_if<CommandError>(&outcome)) ADD_FAILURE() << error->text;
    return std::get_if<Json>(&outcome) ? std::get<Json>(outcome) : Json();
  }
  static std::string errorOf(const CommandOutcome& outcome) {
    auto* error = std::get_if<CommandError>(&outcome);
    return error ? error->text : "no error";
  }

  // The whole session a run view stands for, as the history keeps it.
  Json storedSession(const Json& view) {
    Json archive = parseJson(resultOf(dispatcher_.call("load_archive", Json::object())).get<std::string>());
    for (const Json& entry : archive) {
      if (entry["session"]["id"] == view["id"]) return entry["session"];
    }
    ADD_FAILURE() << "no stored session " << view["id"];
    return Json::object();
  }

  testing::TempHome home_;
  std::mutex mutex_;
  std::vector<Json> events_;
  Dispatcher dispatcher_;
};

const Json demoRun = {{"runId", "r1"}, {"keyword", " 空气炸锅 "}, {"country", "MY"},
                      {"brain", {{"kind", "demo"}}}, {"source", {{"kind", "mock"}}}};

TEST_F(EngineCommandsTest, ADemoRunSendsItsProgressTaggedAndIsRecordedAndAnsweredAsItsView) {
  Json oneAtATime = demoRun;
  oneAtATime["parallel"] = 1;
  // The same session one call after the other as with the default four at once.
  Json single = storedSession(resultOf(dispatcher_.call("run_research", oneAtATime)));
  clearEvents();
  Json view = resultOf(dispatcher_.call("run_research", demoRun));
  Json session = storedSession(view);
  for (const char* member : {"videos", "commentsByVideo", "digests", "brief", "coverage", "quoteCheck"}) {
    EXPECT_EQ(single[member], session[member]) << member;
  }
  EXPECT_EQ(view["keyword"], "空气炸锅");
  EXPECT_TRUE(view["demo"].get<bool>());
  EXPECT_EQ(view["wordPack"], session["wordPack"]);
  EXPECT_EQ(session["keyword"], "空气炸锅");
  EXPECT_EQ(session["dataMode"], "demo");
  EXPECT_FALSE(session["brief"]["markdown"].get<std::string>().empty());
  EXPECT_FALSE(session["brief"].value("incomplete", false));

  std::vector<Json> sent = events();
  ASSERT_FALSE(sent.empty());
  for (const Json& event : sent) {
    EXPECT_EQ(event["payload"]["runId"], "r1");
    // Besides progress, one narrowed estimate once the search is done.
    if (event["name"] == "estimate") continue;
    EXPECT_EQ(event["name"], "progress");
    EXPECT_TRUE(event["payload"]["event"].contains("phase"));
  }
  EXPECT_EQ(sent.back()["payload"]["event"]["phase"], "brief");

  Json report = resultOf(dispatcher_.call("report_model", Json{{"session", session}}));
  EXPECT_EQ(view["report"], report);
  EXPECT_EQ(resultOf(dispatcher_.call("open_run", Json{{"id", view["id"]}}))["report"], report);
  EXPECT_EQ(resultOf(dispatcher_.call("export_brief", Json{{"id", view["id"]}})), session["brief"]["markdown"]);
}

// A follow-up asks with the stored session, appends the turn and moves the
// run to the top.
TEST_F(EngineCommandsTest, AFollowUpByIdAnswersWithTheStoredRunAndMovesItToTheTop) {
  Json first = resultOf(dispatcher_.call("run_research", demoRun));
  Json second = demoRun;
  second["runId"] = "r2";
  second["keyword"] = "风扇";
  resultOf(dispatcher_.call("run_research", second));
  Json reply = resultOf(dispatcher_.call("ask_follow_up", Json{{"id", first["id"]}, {"question", "运费怎么说？"}}));
  EXPECT_FALSE(reply["answer"].get<std::string>().empty());
  const Json& messages = reply["report"]["messages"];
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1], (Json{{"role", "user"}, {"content", "运费怎么说？"}}));
  EXPECT_EQ(messages[2]["content"], reply["answer"]);
  Json listed = resultOf(dispatcher_.call("list_runs", Json::object()));
  Json rows = listed["runs"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["id"], first["id"]);
  // The start-up's read carries the newest run's view, as open_run answers it.
  EXPECT_FALSE(listed.contains("newest"));
  EXPECT_EQ(resultOf(dispatcher_.call("list_runs", Json{{"withNewest", true}}))["newest"],
            resultOf(dispatcher_.call("open_run", Json{{"id", first["id"]}})));
  EXPECT_EQ(storedSession(first)["messages"], messages);
  EXPECT_EQ(errorOf(dispatcher_.call("ask_follow_up", Json{{"id", "research_gone"}, {"question", "q"}})),
            "本地历史里没有这场研究了（可能已删掉，或被挤出最近 30 场）。");
}

// The countdown's estimate for a pack is the one the run then stores beside
// what it cost, and the report carries the evidence the view draws.
TEST_F(EngineCommandsTest, TheEstimateOfAPackMatchesTheRunsAndTheReportCarriesTheEvidence) {
  Json pack = resultOf(dispatcher_.call("expand_word_pack", Json{{"keyword", "空气炸锅"}, {"country", "MY"}}));
  Json args = demoRun;
  args["wordPack"] = pack;
  Json estimateArgs = args;
  estimateArgs.erase("runId");
  Json estimate = resultOf(dispatcher_.call("estimate_run", estimateArgs));
  EXPECT_EQ(estimate["modelCallsLow"], 1);
  EXPECT_EQ(estimate["modelCallsHigh"], 11);
  Json view = resultOf(dispatcher_.call("run_research", args));
  Json session = storedSession(view);
  EXPECT_TRUE(estimate["summary"].get<std::string>().starts_with("模型 1–11 次")) << estimate;
  estimate.erase("summary");
  EXPECT_EQ(session["runCost"]["estimate"], estimate);

  Json report = resultOf(dispatcher_.call("report_model", Json{{"session", session}}));
  EXPECT_EQ(report["quoteCheck"], session["quoteCheck"]);
  EXPECT_EQ(report["numberCheck"], session["numberCheck"]);
  EXPECT_EQ(report["numberCheck"]["ok"], report["numberCheck"]["total"]) << "the demo brief's figures hold";
  const Json& row = report["coverage"]["videos"][0];
  EXPECT_EQ(row["videoId"], session["videos"][0]["id"]);
  EXPECT_EQ(row["title"], session["videos"][0]["title"]);
  EXPECT_FALSE(row["stopLabel"].get<std::string>().empty());
  EXPECT_EQ(report["coverage"]["terms"][0]["outcomeLabel"], "有结果");
  EXPECT_TRUE(report["cost"]["summary"].get<std::string>().starts_with("模型 11 次"));
  EXPECT_TRUE(report["cost"]["estimateSummary"].get<std::string>().starts_with("模型 1–11 次"));
  // Once the search had found its videos the run sent its estimate again,
  // narrowed to them.
  std::vector<Json> narrowed;
  for (const Json& event : events()) {
    if (event["name"] == "estimate") narrowed.push_back(event["payload"]);
  }
  ASSERT_EQ(narrowed.size(), 1u);
  EXPECT_EQ(narrowed[0]["runId"], "r1");
  EXPECT_EQ(narrowed[0]["videos"], session["videos"].size());
  EXPECT_TRUE(narrowed[0]["summary"].get<std::string>().starts_with("模型 1–11 次")) << narrowed[0];
  // The demo data gives one video an address; demo videos are made up, so
  // the report links none of them.
  int withAddress = 0;
  for (const Json& video : session["videos"]) withAddress += video.contains("url") ? 1 : 0;
  EXPECT_EQ(withAddress, 1);
  for (const Json& video : report["videos"]) EXPECT_FALSE(video.contains("url")) << video;
}

TEST_F(EngineCommandsTest, AbortRunStopsTheRunAndStillAnswersAnIncompleteBrief) {
  std::promise<CommandOutcome> answer;
  dispatcher_.dispatch("run_research", demoRun, [&](CommandOutcome outcome) { answer.set_value(std::move(outcome)); });
  // Stop once the search has begun: the run then writes what it has.
  while (true) {
    std::vector<Json> sent = events();
    if (!sent.empty() && sent.back()["payload"]["event"]["phase"] == "comments") break;
    std::this_thread::yield();
  }
  resultOf(dispatcher_.call("abort_run", Json{{"runId", "r1"}}));
  Json view = resultOf(answer.get_future().get());
  EXPECT_TRUE(view["report"]["incomplete"].get<bool>());
  EXPECT_TRUE(storedSession(view)["brief"]["incomplete"].get<bool>()) << "a stopped run is recorded too";
  // The run id is free again, and stopping a finished run is harmless.
  EXPECT_EQ(errorOf(dispatcher_.call("abort_run", Json{{"runId", "r1"}})), "no error");
}

// `abort_run` is a quick command and the run a worker's: a stop may reach
// the native side before the run it names has started. Against a source
// that never answers, a lost stop would leave the run hanging; every run
// must instead end at once in the brief of a search stopped before it
// began, whenever the stop came.
TEST_F(EngineCommandsTest, AStopIsNeverLostWheneverItArrives) {
  testing::HostileServer server({.mode = testing::Hostility::hang, .targets = testing::mcpMethodIs("initialize")});
  const int tries = 10;
  // Milliseconds between sending the run and its stop; -1 sends the stop first.
  for (int delay : {-1, 0, 5, 50}) {
    int complete = 0;
    for (int i = 0; i < tries; ++i) {
      Json run = demoRun;
      run["runId"] = "race-" + std::to_string(delay) + "-" + std::to_string(i);
      run["source"] = {{"kind", "custom"}, {"url", server.url()}, {"authorization", ""}};
      const Json stop{{"runId", run["runId"]}};
      if (delay < 0) resultOf(dispatcher_.call("abort_run", stop));
      auto answer = std::make_shared<std::promise<CommandOutcome>>();
      dispatcher_.dispatch("run_research", run, [answer](CommandOutcome outcome) { answer->set_value(std::move(outcome)); });
      if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      if (delay >= 0) resultOf(dispatcher_.call("abort_run", stop));
      std::future<CommandOutcome> finished = answer->get_future();
      ASSERT_EQ(finished.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "lost stop at " << delay << " ms";
      Json session = resultOf(finished.get());
      if (!session["report"]["incomplete"].get<bool>()) ++complete;
      EXPECT_EQ(session["report"]["gaps"], (Json{"连接数据源时停止", "还没搜到视频"})) << delay << " ms";
    }
    EXPECT_EQ(complete, 0) << "runs finished as complete after a stop at " << delay << " ms";
  }
}

TEST(RunRegistry, KeepsAStopThatCameFirstButNotOneForAnEndedRun) {
  RunRegistry runs;
  runs.abort("early");
  EXPECT_TRUE(runs.start("early")->fired());
  runs.finish("early");

  auto running = runs.start("running");
  runs.abort("running");
  EXPECT_TRUE(running->fired());
  runs.finish("running");
  runs.abort("running");  // stopping a finished run is harmless...
  EXPECT_FALSE(runs.start("running")->fired());  // ...and leaves nothing behind
  runs.finish("running");

  // Stops for runs that never come are forgotten, oldest first.
  for (std::size_t i = 0; i <= RunRegistry::rememberedIds; ++i) runs.abort("never-" + std::to_string(i));
  EXPECT_FALSE(runs.start("never-0")->fired());
  EXPECT_TRUE(runs.start("never-1")->fired());
}

TEST_F(EngineCommandsTest, AbortRunReachesALiveSourceThatNeverFinishesConnecting) {
  testing::HostileServer server({.mode = testing::Hostility::hang, .targets = testing::mcpMethodIs("initialize")});
  Json run = demoRun;
  run["source"] = {{"kind", "custom"}, {"url", server.url()}, {"authorization", ""}};
  std::promise<CommandOutcome> answer;
  dispatcher_.dispatch("run_research", run, [&](CommandOutcome outcome) { answer.set_value(std::move(outcome)); });
  ASSERT_TRUE(server.waitFor(testing::mcpMethodIs("initialize"), std::chrono::seconds(30)));
  resultOf(dispatcher_.call("abort_run", Json{{"runId", "r1"}}));
  Json session = storedSession(resultOf(answer.get_future().get()));
  EXPECT_TRUE(session["brief"]["incomplete"].get<bool>());
  EXPECT_EQ(session["brief"]["gaps"], (Json{"连接数据源时停止", "还没搜到视频"}));
  EXPECT_EQ(session["sourceId"], "custom");
  EXPECT_TRUE(session["videos"].empty());
}

TEST_F(EngineCommandsTest, FailuresAnswerTheUsersLine) {
  Json custom = demoRun;
  custom["source"] = {{"kind", "custom"}, {"url", "  "}};
  EXPECT_EQ(errorOf(dispatcher_.call("run_research", custom)), "还没有填写自定义 MCP 地址。");
  Json cli = demoRun;
  cli["brain"] = {{"kind", "cli"}};
  EXPECT_EQ(errorOf(dispatcher_.call("run_research", cli)), "还没有选择本机 CLI。");
  std::string missing = errorOf(dispatcher_.call("run_research", Json{{"keyword", "x"}}));
  EXPECT_NE(missing.find("runId"), std::string::npos) << missing;
}

// Every failure keeps its machine code, and what the user may read is Chinese.
TEST_F(EngineCommandsTest, FailuresCarryTheirCodeAndAChineseLine) {
  struct Case {
    const char* command;
    Json args;
    std::string code;
    std::string text;
  };
  Json badCountry = demoRun;
  badCountry["country"] = "my";
  Json badBrain = demoRun;
  badBrain["brain"] = {{"kind", "gpt"}};
  Json blankUrl = demoRun;
  blankUrl["source"] = {{"kind", "custom"}, {"url", ""}};
  auto withMember = [](const char* member, Json value) {
    Json args = demoRun;
    args[member] = std::move(value);
    return args;
  };
  // A pack past the limit, and blank terms, which are dropped rather than searched.
  Json bigPack = {{"input", "空气炸锅"}, {"country", "MY"}, {"terms", Json::array()}};
  for (int i = 0; i < 13; ++i) {
    bigPack["terms"].push_back({{"term", "词" + std::to_string(i)}, {"lang", "zh"}, {"kept", true}});
  }
  for (int i = 0; i < 5; ++i) bigPack["terms"].push_back({{"term", "  "}, {"lang", "zh"}, {"kept", true}});
  Json sessionWithoutCountry = Json::object();
  sessionWithoutCountry["keyword"] = "空气炸锅";
  const std::string brainKinds = "：只能是 demo、openrouter 或 cli。";
  const std::string parallelRefused = "命令 run_research 的参数 `parallel` 不对：应是 1 到 8 的整数或 null。";
  auto withParallel = [](Json value) {
    Json args = demoRun;
    args["parallel"] = std::move(value);
    return args;
  };
  std::vector<Case> cases = {
      {"run_research", withParallel(0), "bad_arguments", parallelRefused},
      {"run_research", withParallel(9), "bad_arguments", parallelRefused},
      {"run_research", withParallel(-1), "bad_arguments", parallelRefused},
      {"run_research", withParallel(2.5), "bad_arguments", parallelRefused},
      {"run_research", withParallel("4"), "bad_arguments", parallelRefused},
      {"run_research", withParallel(Json(18446744073709551615ull)), "bad_arguments", parallelRefused},
      {"run_research", badCountry, "bad_country", "国家只能是 MY（马来西亚）或 SG（新加坡），收到的是“my”。"},
      {"expand_word_pack", Json{{"keyword", "x"}, {"country", ""}}, "bad_country",
       "国家只能是 MY（马来西亚）或 SG（新加坡），收到的是“”。"},
      {"run_research", badBrain, "brain_missing", "不认识的脑子类型“gpt”：只能是 demo、openrouter 或 cli。"},
      {"run_research", blankUrl, "hands_url", "还没有填写自定义 MCP 地址。"},
      {"run_research", Json{{"keyword", "x"}}, "bad_arguments",
       "命令 run_research 的参数 `runId` 不对：缺少这个参数（应是文本）。"},
      {"ask_follow_up", Json{{"session", 3}, {"question", "q"}}, "bad_arguments",
       "命令 ask_follow_up 的参数 `session` 不对：应是对象。"},
      // A kind that is no text is no kind; only an absent one means the default.
      {"run_research", withMember("brain", {{"kind", 1}}), "brain_missing", "不认识的脑子类型“1”" + brainKinds},
      {"run_research", withMember("brain", {{"kind", true}}), "brain_missing", "不认识的脑子类型“true”" + brainKinds},
      {"run_research", withMember("brain", {{"kind", nullptr}}), "brain_missing", "不认识的脑子类型“null”" + brainKinds},
      {"run_research", withMember("brain", {{"kind", Json::array()}}), "brain_missing",
       "不认识的脑子类型“[]”" + brainKinds},
      {"expand_word_pack", Json{{"keyword", "x"}, {"country", "MY"}, {"brain", {{"kind", Json::object()}}}},
       "brain_missing", "不认识的脑子类型“{}”" + brainKinds},
      {"run_research", withMember("source", {{"kind", "tikhubb"}}), "bad_source",
       "不认识的数据源类型“tikhubb”：只能是 mock、tikhub 或 custom。"},
      {"probe_source", Json{{"source", {{"kind", 7}}}}, "bad_source",
       "不认识的数据源类型“7”：只能是 mock、tikhub 或 custom。"},
      {"report_model", Json{{"session", sessionWithoutCountry}}, "bad_country",
       "国家只能是 MY（马来西亚）或 SG（新加坡），收到的是“”。"},
      // A huge argument is quoted, never echoed whole.
      {"run_research", withMember("country", std::string(10 << 20, 'M')), "bad_country",
       "国家只能是 MY（马来西亚）或 SG（新加坡），收到的是“" + std::string(80, 'M') + "…”。"},
      {"run_research", withMember("wordPack", bigPack), "bad_word_pack", "词包最多搜 12 个词，这里勾选了 13 个；请关掉一些再开始。"},
  };
  // A keyword is bounded wherever it enters; 101 UTF-16 units is one too many.
  for (const char* command : {"expand_word_pack", "run_research", "estimate_run"}) {
    Json args = demoRun;
    args["keyword"] = "锅" + std::string(100, 'x');
    cases.push_back({command, args, "keyword_too_long", "关键词太长：最多 100 个字，现在 101 个。写一个品类或卖点词就好。"});
  }
  for (const Case& c : cases) {
    CommandOutcome outcome = dispatcher_.call(c.command, c.args);
    auto* error = std::get_if<CommandError>(&outcome);
    ASSERT_NE(error, nullptr) << c.args;
    EXPECT_EQ(error->code, c.code) << c.args;
    EXPECT_EQ(error->text, c.text) << c.args;
  }
  EXPECT_TRUE(events().empty()) << "a refused run sends no progress";
}

// A probe may meet a server that never answers; its run id stops it.
TEST_F(EngineCommandsTest, AbortRunStopsAProbeThatNeverFinishesConnecting) {
  testing::HostileServer server({.mode = testing::Hostility::hang, .targets = testing::mcpMethodIs("initialize")});
  std::promise<CommandOutcome> answer;
  dispatcher_.dispatch("probe_source",
                       Json{{"runId", "p1"},
                            {"source", {{"kind", "custom"}, {"url", server.url()}, {"authorization", ""}}}},
                       [&](CommandOutcome outcome) { answer.set_value(std::move(outcome)); });
  ASSERT_TRUE(server.waitFor(testing::mcpMethodIs("initialize"), std::chrono::seconds(30)));
  resultOf(dispatcher_.call("abort_run", Json{{"runId", "p1"}}));
  CommandOutcome outcome = answer.get_future().get();
  auto* error = std::get_if<CommandError>(&outcome);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, "aborted");
  EXPECT_EQ(error->text, "研究已中止。");
}

// Blank terms of a pack the seller edited are dropped, not searched.
TEST_F(EngineCommandsTest, BlankTermsOfAnEditedPackAreNotSearched) {
  Json args = demoRun;
  args["wordPack"] = {{"input", "空气炸锅"},
                      {"country", "MY"},
                      {"terms", {{{"term", "空气炸锅"}, {"lang", "zh"}, {"kept", true}},
                                 {{"term", " \t"}, {"lang", "en"}, {"kept", true}},
                                 {{"term", ""}, {"lang", "ms"}, {"kept", true}}}}};
  Json run = resultOf(dispatcher_.call("run_research", args));
  ASSERT_EQ(run["wordPack"]["terms"].size(), 1u);
  EXPECT_EQ(run["report"]["coverage"]["terms"].size(), 1u);
  Json estimateArgs = args;
  estimateArgs.erase("runId");
  EXPECT_EQ(resultOf(dispatcher_.call("estimate_run", estimateArgs))["searchCallsHigh"], 2);
}

TEST_F(EngineCommandsTest, TheDemoSourceProbesWithoutANetwork) {
  Json probe = resultOf(dispatcher_.call("probe_source", Json{{"source", {{"kind", "mock"}}}}));
  EXPECT_EQ(probe["ok"], true);
  EXPECT_EQ(probe["sourceId"], "mock");
  EXPECT_EQ(probe["findings"].size(), 3u);
}

}  // namespace
}  // namespace zindra

namespace zindra {
namespace {

TEST_F(EngineCommandsTest, AFailedModelListFallsBackToTheBuiltInOneWithTheErrorLine) {
  Json catalog = resultOf(dispatcher_.call("model_catalog", Json{{"apiKey", "   "}}));
  EXPECT_EQ(catalog["error"], "还没有配置脑子：请粘贴 OpenRouter API Key。");
  EXPECT_EQ(catalog["defaultModel"], "~deepseek/deepseek-v4-flash-latest");
  ASSERT_EQ(catalog["groups"].size(), 1u);
  EXPECT_EQ(catalog["groups"][0]["label"], "最新");
  EXPECT_EQ(catalog["groups"][0]["models"].size(), 4u);

  Json kept = resultOf(dispatcher_.call("model_catalog", Json{{"apiKey", ""}, {"currentId", "x/y"}}));
  EXPECT_EQ(kept["defaultModel"], "x/y");
}

}  // namespace
}  // namespace zindra
