// The network side against servers that misbehave on purpose: answers that
// never end, rate limiting, ended sessions, silly numbers, unreadable bodies
// and addresses with credentials in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "assembly/engine_parts.h"
#include "brains/openrouter_brain.h"
#include "bridge/command_table.h"
#include "core/errors.h"
#include "host/curl_http_client.h"
#include "host/http_fetch.h"
#include "sources/mcp_client.h"
#include "sources/mcp_video_source.h"
#include "sources/open_source.h"
#include "support/failure_of.h"
#include "support/hostile_server.h"
#include "support/run_binary.h"
#include "support/scripted_mcp_server.h"
#include "support/temp_home.h"

namespace zindra {
namespace {

using namespace std::chrono_literals;
using testing::failureOf;
using testing::HostileOptions;
using testing::HostileServer;
using testing::Hostility;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string userLineOf(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    return userMessage(std::current_exception());
  }
  return "(no error)";
}

int countOf(const HostileServer& server, const std::function<bool(const testing::HostileRequest&)>& wanted) {
  const auto requests = server.requests();
  return static_cast<int>(std::count_if(requests.begin(), requests.end(), wanted));
}

TEST(HostileServices, AnswersPastTheBodyLimitAreCutOffWithAnErrorNamingIt) {
  struct Case {
    std::string name;
    HostileOptions options;
  };
  const std::vector<Case> cases = {
      {"100 MB with its length stated", {.mode = Hostility::hugeBody}},
      {"100 MB in chunks, no length given", {.mode = Hostility::hugeBody, .statedLength = false}},
      {"an event stream that never ends", {.mode = Hostility::endlessStream}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostileServer server(c.options);
    CurlHttpClient http;
    McpClient client(server.url(), "", http, McpServer::custom);
    try {
      client.initialize();
      ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
      EXPECT_EQ(error.cause(), HttpError::Cause::bodyLimit);
      EXPECT_EQ(std::string(error.what()),
                "回复超过 32 MB 上限，已中断（response body over the 32 MB limit for url (" + server.url() + ")）");
    }
  }
}

TEST(HostileServices, TheHttpFetchCommandHasTheSameLimit) {
  HostileServer server({.mode = Hostility::endlessStream});
  auto r = testing::runZindra({"cmd", "http_fetch", compactJson(Json{{"url", server.url()}, {"method", "GET"}, {"headers", Json::array()}})});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(has(r.err, "回复超过 32 MB 上限，已中断")) << r.err;
  EXPECT_TRUE(r.out.empty());
}

TEST(HostileServices, ARunOutOfTimeIsToldApartFromOtherFailures) {
  HostileServer server({.mode = Hostility::hang});
  CurlHttpClient http;
  HttpRequest request;
  request.url = server.url();
  request.timeout = 300ms;
  try {
    http.fetch(request, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const HttpError& error) {
    EXPECT_TRUE(error.timedOut()) << error.what();
  }
  request.url = "http://127.0.0.1:1/";
  try {
    http.fetch(request, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const HttpError& error) {
    EXPECT_FALSE(error.timedOut()) << error.what();
  }
}

TEST(HostileServices, ARateLimitedModelIsWaitedOutOnceThenNamedAsRateLimiting) {
  struct Case {
    std::string name;
    HostileOptions options;
    int requests;
    bool answers;
  };
  const std::vector<Case> cases = {
      {"429, one second, once", {.mode = Hostility::rateLimit, .retryAfter = "1"}, 2, true},
      {"503 that stands after the wait",
       {.mode = Hostility::rateLimit, .limitStatus = 503, .retryAfter = "1", .limitedAnswers = 9},
       2,
       false},
      {"a wait beyond the bound is not sat through",
       {.mode = Hostility::rateLimit, .retryAfter = "3600", .limitedAnswers = 9},
       1,
       false},
      {"no Retry-After, no repeat", {.mode = Hostility::rateLimit, .retryAfter = "", .limitedAnswers = 9}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostileServer server(c.options);
    testing::ScopedEnv base("ZINDRA_OPENROUTER_BASE", server.modelBase());
    CurlHttpClient http;
    OpenRouterBrain brain("sk-test", "", http);
    const auto started = std::chrono::steady_clock::now();
    const std::string line = userLineOf([&] { brain.complete("sys", "usr", nullptr); });
    EXPECT_EQ(static_cast<int>(server.requests().size()), c.requests);
    if (c.answers) {
      EXPECT_EQ(line, "(no error)");
      // The repeat came after the wait the server asked for.
      EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);
    } else {
      EXPECT_TRUE(has(line, "OpenRouter 正在限流（HTTP " + std::to_string(c.options.limitStatus) + "）")) << line;
      EXPECT_FALSE(has(line, "Key")) << line;
    }
  }
}

TEST(HostileServices, ARateLimitedMcpServerIsWaitedOutOnceAndNamedWhenItPersists) {
  {
    HostileServer server({.mode = Hostility::rateLimit, .targets = testing::mcpMethodIs("initialize")});
    CurlHttpClient http;
    McpClient client(server.url(), "", http, McpServer::custom);
    EXPECT_NO_THROW(client.initialize());
    EXPECT_EQ(countOf(server, testing::mcpMethodIs("initialize")), 2);
  }
  {
    HostileServer server({.mode = Hostility::rateLimit, .limitedAnswers = 9});
    CurlHttpClient http;
    McpClient client(server.url(), "", http, McpServer::custom);
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(failureOf([&] { client.initialize(); }).message,
              "自定义 MCP 服务器 " + host + " 正在限流（HTTP 429），请稍后再试。");
    EXPECT_EQ(server.requests().size(), 2u);
  }
}

TEST(HostileServices, AnEndedMcpSessionIsStartedAfreshOnceAndTheRequestRepeated) {
  HostileServer server({.mode = Hostility::sessionEnds, .sessionCalls = 2});
  CurlHttpClient http;
  McpClient client(server.url(), "", http, McpServer::custom);
  client.initialize();
  ASSERT_EQ(client.listTools().size(), 3u);
  // The session has had its two requests: the call meets a 404, a new
  // session is started without the old id, and the call is made again in it.
  Json result = client.callTool("fetch_search_video", Json{{"keyword", "x"}});
  EXPECT_EQ(videoListOf(result).size(), 3u);
  std::vector<std::string> seen;
  for (const auto& request : server.requests()) {
    seen.push_back(request.mcpMethod + "@" + request.sessionId.value_or("-"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"initialize@-", "notifications/initialized@session-1",
                                            "tools/list@session-1", "tools/call@session-1", "initialize@-",
                                            "notifications/initialized@session-2", "tools/call@session-2"}));
  EXPECT_EQ(client.sessionId(), "session-2");
}

TEST(HostileServices, ASessionThatEndsAtOnceIsRestartedNoMoreThanOnce) {
  HostileServer server({.mode = Hostility::sessionEnds, .sessionCalls = 0});
  CurlHttpClient http;
  McpClient client(server.url(), "", http, McpServer::custom);
  const auto failure = failureOf([&] { client.initialize(); });
  EXPECT_EQ(failure.code, "mcp_http");
  EXPECT_EQ(countOf(server, testing::mcpMethodIs("initialize")), 2);
}

TEST(HostileServices, ACustomServersRefusalsNameThatServerAndNeverTikHub) {
  struct Case {
    int status;
    std::string message;
  };
  for (const auto& c : std::vector<Case>{
           {401, "拒绝了鉴权（HTTP 401），请检查它的鉴权（custom-auth）。"},
           {404, "上没有这个地址（HTTP 404），请检查 MCP 地址。"},
           {500, "出错了（HTTP 500），请检查地址和鉴权。"},
       }) {
    SCOPED_TRACE(c.status);
    testing::ScriptedMcpServer server([&](const Json&) { return testing::McpReply(c.status, R"({"detail":"nope"})"); });
    const std::string host = "127.0.0.1:" + server.url().substr(17, server.url().size() - 17 - 4);
    CurlHttpClient http;
    const std::string line = userLineOf([&] {
      openSource(SourceConfig{.kind = "custom", .url = server.url(), .authorization = "Bearer x"}, http);
    });
    EXPECT_EQ(line, "自定义 MCP 服务器 " + host + " " + c.message + "（nope）");
    EXPECT_FALSE(has(line, "TikHub"));
  }
  // TikHub keeps its own wording.
  testing::ScriptedMcpServer tikhub([](const Json&) { return testing::McpReply(401, ""); });
  CurlHttpClient http;
  McpClient client(tikhub.url(), "Bearer x", http, McpServer::tikhub);
  EXPECT_TRUE(has(failureOf([&] { client.initialize(); }).message, "TikHub Key 无效"));
}

TEST(HostileServices, TheJsonReadersOwnWordsNeverReachTheUser) {
  testing::ScriptedMcpServer server([](const Json&) { return testing::McpReply(200, "{\"jsonrpc\": \"2.0\", oops"); });
  CurlHttpClient http;
  for (const std::string& line :
       {userLineOf([&] { McpClient(server.url(), "", http).initialize(); }),
        userLineOf([&] { openSource(SourceConfig{.kind = "custom", .url = server.url()}, http); })}) {
    EXPECT_FALSE(has(line, "json.exception")) << line;
    EXPECT_FALSE(has(line, "parse_error")) << line;
    EXPECT_TRUE(has(line, "不是有效的 JSON")) << line;
  }
}

TEST(HostileServices, CredentialsInAnAddressAreMaskedInEveryErrorLine) {
  const std::string address = "http://alice:s3cret-pw@127.0.0.1:1/mcp";
  CurlHttpClient http;
  HttpRequest request;
  request.url = address;
  const auto relayed = failureOf([&] { http.fetch(request, nullptr); });
  EXPECT_EQ(relayed.message, "请求没能发出，或没有收到回复（error sending request for url (http://***@127.0.0.1:1/mcp)）");
  const std::string opened = userLineOf([&] { openSource(SourceConfig{.kind = "custom", .url = address}, http); });
  EXPECT_FALSE(has(opened, "s3cret")) << opened;
  EXPECT_FALSE(has(opened, "alice")) << opened;
  EXPECT_TRUE(has(opened, "127.0.0.1:1")) << opened;
  // A server that echoes the address back in its error text.
  const std::string echoed = userLineOf([&] { throw ZindraError("mcp_http", "连不上", "bad url " + address); });
  EXPECT_FALSE(has(echoed, "s3cret")) << echoed;
  auto r = testing::runZindra({"cmd", "http_fetch", compactJson(Json{{"url", address}, {"method", "GET"}, {"headers", Json::array()}})});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(has(r.err, "s3cret")) << r.err;
  EXPECT_TRUE(has(r.err, "***@127.0.0.1:1")) << r.err;
}

TEST(HostileServices, NegativeOrAbsurdCountsAreTakenAsMissing) {
  HostileServer server({.mode = Hostility::negativeCounts});
  CurlHttpClient http;
  OpenedSource opened = openSource(SourceConfig{.kind = "custom", .url = server.url()}, http);
  auto videos = opened.source->searchVideos("空气炸锅", "MY", 10, 7, nullptr);
  ASSERT_EQ(videos.size(), 3u);
  for (const auto& video : videos) {
    EXPECT_EQ(video.playCount, 0);     // "-300000万"
    EXPECT_EQ(video.likeCount, 0);     // -5
    EXPECT_EQ(video.commentCount, 0);  // 1e30
    EXPECT_EQ(video.shareCount, 7);
    EXPECT_GT(video.createTime, 0);
  }
}

// A stop is the user's and is known by its type; a server that says
// "aborted" has failed, and the run says so rather than pass it off as the
// seller's 中止.
TEST(HostileServices, AServerSayingAbortedHasFailedAndIsNotTakenForAStop) {
  HostileServer server({.mode = Hostility::rpcError, .targets = testing::toolIs("fetch_search_video")});
  auto r = testing::runZindra({"research", "空气炸锅", "--source", "custom", "--mcp-url", server.url()}, {},
                              {"ZINDRA_MCP_AUTH="});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(has(r.err, "数据源 tools/call 失败：upstream request aborted")) << r.err;
  EXPECT_FALSE(has(r.err + r.out, "中止")) << r.err;
  EXPECT_FALSE(has(r.out, "中途停止")) << r.out;

  Dispatcher dispatcher(commandTable(FrontDoor{.engineEvents = [](const std::string&, const Json&) {}}));
  CommandOutcome outcome = dispatcher.call(
      "run_research", Json{{"runId", "r1"}, {"keyword", "空气炸锅"}, {"country", "MY"},
                           {"source", {{"kind", "custom"}, {"url", server.url()}, {"authorization", ""}}}});
  auto* error = std::get_if<CommandError>(&outcome);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, "mcp_rpc");
  EXPECT_EQ(error->text, "数据源 tools/call 失败：upstream request aborted");
}

// Servers that repeat the credentials they were sent: no key is shown,
// printed or kept in a session, whether it came with "Bearer" or not.
TEST(HostileServices, KeysAServerEchoesBackAreNeverShownNorStored) {
  const std::string key = "sk-or-v1-echoed-0123456789";
  {
    SCOPED_TRACE("a model gateway that repeats the key");
    HostileServer gateway({.mode = Hostility::refuseCredentials});
    testing::ScopedEnv base("ZINDRA_OPENROUTER_BASE", gateway.modelBase());
    CurlHttpClient http;
    OpenRouterBrain brain(key, "", http);
    const std::string line = userLineOf([&] { brain.complete("sys", "usr", nullptr); });
    EXPECT_TRUE(has(line, "Invalid credentials: Bearer ***")) << line;
    EXPECT_FALSE(has(line, key)) << line;
    const std::vector<std::string> env = {"ZINDRA_OPENROUTER_BASE=" + gateway.modelBase(),
                                          "ZINDRA_OPENROUTER_KEY=" + key};
    for (const std::vector<std::string>& args : {std::vector<std::string>{"models"},
                                                 {"research", "空气炸锅", "--brain", "openrouter", "--json"}}) {
      auto r = testing::runZindra(args, {}, env);
      EXPECT_TRUE(has(r.err, "Invalid credentials")) << r.err;
      EXPECT_FALSE(has(r.out + r.err, key)) << r.err;
    }
  }
  {
    SCOPED_TRACE("an MCP server that repeats its Authorization in an error");
    const std::string authorization = "Token custom-secret-98765";
    auto malayTerm = [](const testing::HostileRequest& request) { return request.keyword == "penggoreng udara"; };
    HostileServer server({.mode = Hostility::rpcError,
                          .targets = malayTerm,
                          .errorMessage = "bad token",
                          .echoAuthorization = true});
    WordPack pack;
    pack.input = "空气炸锅";
    pack.country = "MY";
    for (const auto& [text, lang] : {std::pair{"空气炸锅", "zh"}, std::pair{"penggoreng udara", "ms"}}) {
      WordPackTerm& term = pack.terms.emplace_back();
      term.term = text;
      term.lang = lang;
      term.kept = true;
    }
    CurlHttpClient http;
    ResearchSession session = researchWith(
        RunSettings{.country = Country::MY,
                    .keyword = "空气炸锅",
                    .wordPack = pack,
                    .source = SourceSetting{.kind = "custom", .url = server.url(), .authorization = authorization},
                    .brain = BrainSetting{},
                    .signal = nullptr,
                    .onProgress = nullptr},
        http);
    ASSERT_TRUE(server.waitFor(malayTerm, 0ms));
    const std::string stored = compactJson(toJson(session));
    EXPECT_FALSE(has(stored, "custom-secret-98765")) << toJson(*session.coverage)["terms"];
    EXPECT_EQ(toJson(*session.coverage)["terms"][1]["error"], "数据源 tools/call 失败：bad token ***");
  }
}

}  // namespace
}  // namespace zindra
