// Opening the configured source: the demo source without any traffic, live
// sources through handshake, listing and probe against a scripted server.
#include <gtest/gtest.h>

#include <functional>

#include "core/errors.h"
#include "host/curl_http_client.h"
#include "support/scripted_mcp_server.h"
#include "sources/mock_source.h"
#include "sources/open_source.h"
#include "support/failure_of.h"
#include "support/raw_http_server.h"
#include "support/temp_home.h"

using namespace zindra;
using zindra::testing::Failure;
using zindra::testing::McpReply;
using zindra::testing::rpcError;
using zindra::testing::rpcResult;
using zindra::testing::ScopedEnv;
using zindra::testing::ScriptedMcpServer;
using zindra::testing::tikhubLikeTools;

namespace {

Failure failureOf(const SourceConfig& config, HttpClient& http) {
  // The opened source is discarded, since callers want just the error, broken down into code,
  // message and detail for comparison.
  return zindra::testing::failureOf([&] { openSource(config, http); });
}

// Answers any tools/call with a single video, "v1", whatever the tool or arguments. The nested
// braces make aweme_list an array holding one object, the shape the search test reads back.
McpReply searchResult(const Json& request, const std::string&, const Json&) {
  return rpcResult(request, {{"structuredContent", {{"data", {{"aweme_list", {{{"aweme_id", "v1"}}}}}}}}});
}

// An address on which nothing listens any more.
std::string closedAddress() {
  // The server lives just for this call: its URL is copied out first, then the destructor frees
  // the port, which leaves a well-formed address that refuses connections.
  zindra::testing::RawHttpServer gone("");
  return gone.url("/mcp");
}

// The failure at the edge: a fetch operation that reports a stop.
class StoppedHttp : public HttpClient {
 public:
  // Serves two purposes: a test that expects no traffic breaks on the first fetch, and the stop
  // test gets its AbortError from inside the handshake.
  HttpResponse fetch(const HttpRequest&, Signal) override { throw AbortError(); }
};

}  // namespace

TEST(OpenSource, MissingAddressOrKeyFailsBeforeAnyRequest) {
  ScriptedMcpServer server(tikhubLikeTools(), searchResult);
  // Points the TikHub address at the scripted server, so a request sent by mistake would be
  // recorded there and caught by the last check.
  ScopedEnv endpoint("ZINDRA_TIKHUB_MCP_ENDPOINT", server.url());
  CurlHttpClient http;
  struct Case {
    // The config's fields run kind, TikHub key, custom address, custom authorization. Blank text
    // such as " \t" counts as missing, an unknown kind is handled as custom, and values meant for
    // the other kind don't fill the gap: a custom address and authorization can't replace the
    // TikHub key.
    SourceConfig config;
    std::string code;
    std::string message;
  } cases[] = {
      {{"custom", "th-key", " \t\n", "Bearer x"}, "hands_url", "还没有填写自定义 MCP 地址。"},
      {{"something-else", "", "", ""}, "hands_url", "还没有填写自定义 MCP 地址。"},
      {{"tikhub", " \t", server.url(), ""}, "hands_key", "还没有配置数据源：请粘贴 TikHub API Key。"},
      {{"tikhub", "", "", "Bearer x"}, "hands_key", "还没有配置数据源：请粘贴 TikHub API Key。"},
  };
  for (const auto& c : cases) {
    Failure failure = failureOf(c.config, http);
    EXPECT_EQ(failure.code, c.code) << c.config.kind;
    EXPECT_EQ(failure.message, c.message) << c.config.kind;
    EXPECT_EQ(failure.detail, "(none)") << c.config.kind;
  }
  EXPECT_TRUE(server.exchanges().empty());
}

TEST(OpenSource, MockOpensTheDemoSourceWithItsFixedProbeAndNoTraffic) {
  ScriptedMcpServer server(tikhubLikeTools(), searchResult);
  ScopedEnv endpoint("ZINDRA_TIKHUB_MCP_ENDPOINT", server.url());
  // A second guard beside the recording server: any fetch through this client throws, wherever it
  // was headed.
  StoppedHttp noNetwork;
  // Key, address and authorization are filled in on purpose, to show that the kind alone selects
  // the demo source.
  OpenedSource opened = openSource({"mock", "th-key", server.url(), "x"}, noNetwork);
  ASSERT_NE(opened.source, nullptr);
  EXPECT_EQ(opened.source->id(), "mock");
  auto* mock = dynamic_cast<MockVideoSource*>(opened.source.get());
  ASSERT_NE(mock, nullptr);
  EXPECT_EQ(mock->delayMs(), 40);
  // Comparing the serialized text pins the order of keys and findings as well as their values.
  EXPECT_EQ(compactJson(toJson(opened.probe)),
            R"({"ok":true,"sourceId":"mock","findings":[)"
            R"({"capability":"searchWithRegion","ok":true,"toolName":"mock_search","detail":"演示源：可按 MY/SG 搜。"},)"
            R"({"capability":"videoDetail","ok":true,"toolName":"mock_detail","detail":"演示源：含播放/赞/评/文案。"},)"
            R"({"capability":"commentsPaged","ok":true,"toolName":"mock_comments","detail":"演示源：评论可翻页。"}],)"
            R"("toolCount":3})");
  EXPECT_TRUE(server.exchanges().empty());
}

TEST(OpenSource, TikHubKeyIsSentOncePrefixedOnEveryRequest) {
  // A bare key, a prefixed one, and one with a lowercase prefix, extra spaces and a newline must
  // end up as the same header; otherwise a pasted "Bearer th-key" would go out with the prefix
  // doubled.
  for (const char* pasted : {"th-key", "Bearer th-key", "  bearer   th-key\n"}) {
    ScriptedMcpServer server(tikhubLikeTools(), searchResult);
    ScopedEnv endpoint("ZINDRA_TIKHUB_MCP_ENDPOINT", server.url());
    CurlHttpClient http;
    // The custom address uses the reserved .invalid domain, which doesn't resolve, so success
    // shows that the address came from the environment variable. The custom authorization must not
    // replace the key either.
    OpenedSource opened = openSource({"tikhub", pasted, "http://ignored.invalid/mcp", "Token ignored"}, http);
    EXPECT_EQ(opened.source->id(), "tikhub");
    EXPECT_TRUE(opened.probe.ok);
    EXPECT_EQ(opened.probe.sourceId, "tikhub");
    EXPECT_EQ(opened.probe.toolCount, 3);
    auto videos = opened.source->searchVideos("风扇", "MY", 20, 7, nullptr);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].id, "v1");

    auto exchanges = server.exchanges();
    // Four exchanges for opening plus one search: the search reuses the session and doesn't repeat
    // the handshake.
    ASSERT_EQ(exchanges.size(), 4u);  // initialize, notification, tools/list, tools/call
    for (const auto& exchange : exchanges) EXPECT_EQ(exchange.authorization, "Bearer th-key") << pasted;
    // The session id has to outlive openSource and go out with later tool calls.
    EXPECT_EQ(exchanges[3].sessionId, "session-1");
  }
}

TEST(OpenSource, CustomServerGetsItsAuthorizationVerbatim) {
  struct Case {
    std::string kind;
    std::string authorization;
    // nullopt means the header is absent, which differs from a header sent empty.
    std::optional<std::string> sent;
  } cases[] = {
      {"custom", "  Token abc ", "Token abc"},
      {"custom", "", std::nullopt},
      {"anything", "abc", "abc"},
  };
  for (const auto& c : cases) {
    ScriptedMcpServer server(tikhubLikeTools(), searchResult);
    CurlHttpClient http;
    // The address is padded with blanks to show that it is trimmed before use. The authorization
    // loses its outer blanks too, but gets no Bearer prefix.
    OpenedSource opened = openSource({c.kind, "th-ignored", "  " + server.url() + " ", c.authorization}, http);
    EXPECT_EQ(opened.source->id(), "custom");
    EXPECT_EQ(opened.probe.sourceId, "custom");
    auto exchanges = server.exchanges();
    // Opening takes initialize, the notification and tools/list. The probe works from the listing,
    // so no tools/call is spent on it.
    ASSERT_EQ(exchanges.size(), 3u);
    for (const auto& exchange : exchanges) EXPECT_EQ(exchange.authorization, c.sent) << c.authorization;
  }
}

TEST(OpenSource, AMissingCapabilityFailsTheProbeByName) {
  ToolList tools = tikhubLikeTools();
  // Leaving out tools[1] removes the video detail tool, and the message must name that capability
  // alone.
  ScriptedMcpServer server({tools[0], tools[2]}, searchResult);
  CurlHttpClient http;
  Failure failure = failureOf({"custom", "", server.url(), ""}, http);
  EXPECT_EQ(failure.code, "hands_probe");
  EXPECT_EQ(failure.message, "数据源没有通过探测：缺「视频详情」。请检查 TikHub Key，或换一个带评论能力的自定义 MCP。");
  EXPECT_TRUE(server.callsOf("tools/call").empty());
}

TEST(OpenSource, HandshakeFailuresBecomeConnectErrorsUnlessTheyAreZindraErrors) {
  const std::string closed = closedAddress();
  // A custom server is named by its host and port, {host} below.
  const std::string customConnect = "连不上自定义 MCP 服务器 {host}，请检查地址和鉴权。";
  // Gives the same reply to whatever arrives, so the first request, initialize, already meets it.
  auto handshakeAnswer = [](McpReply reply) {
    return [reply](const Json&) { return reply; };
  };
  // Lets the handshake succeed, with a result for initialize and a bare 202 for the notification,
  // so that the given reply first reaches tools/list.
  auto listAnswer = [](McpReply reply) {
    return [reply](const Json& message) -> McpReply {
      const std::string method = textOr(message, "method");
      if (method == "initialize") return rpcResult(message, {{"protocolVersion", "2024-11-05"}});
      if (method.starts_with("notifications/")) return {202};
      return reply;
    };
  };
  // During the handshake a plain failure becomes hands_connect, with its own text kept as the
  // detail, while an error that already has a code, such as mcp_http or mcp_init, passes
  // unchanged. The same HTML page therefore gives hands_connect as the answer to initialize but an
  // uncoded error as the answer to tools/list. The canned replies are built before any request
  // exists, so their ids are fixed: 1 for initialize, 2 for tools/list.
  struct Case {
    std::string kind;
    std::function<McpReply(const Json&)> answer;  // null: nothing listens
    std::string code;
    std::string message;
    std::string detail;
  } cases[] = {
      {"custom", nullptr, "hands_connect", customConnect, "请求没能发出，或没有收到回复（error sending request for url (" + closed + ")）"},
      {"tikhub", nullptr, "hands_connect", "连不上 TikHub MCP，请检查 Key。", "请求没能发出，或没有收到回复（error sending request for url (" + closed + ")）"},
      {"custom", handshakeAnswer({200, "<html>maintenance</html>", "text/html"}), "hands_connect", customConnect,
       "MCP 响应为空"},
      {"custom", handshakeAnswer({401, R"({"detail":"API key expired"})"}), "mcp_http",
       "自定义 MCP 服务器 {host} 拒绝了鉴权（HTTP 401），请检查它的鉴权（custom-auth）。", "API key expired"},
      {"custom", handshakeAnswer({200, R"({"jsonrpc":"2.0","id":1,"result":null})"}), "mcp_init",
       "数据 MCP 初始化失败，请检查地址和鉴权。", "(none)"},
      // After the handshake nothing is wrapped any more.
      {"custom", listAnswer({200, "<html>maintenance</html>", "text/html"}), "(general)", "MCP 响应为空", "(none)"},
      {"custom", listAnswer(rpcError(Json{{"id", 2}}, "denied")), "mcp_rpc", "数据源 tools/list 失败：denied", "(none)"},
  };
  for (const auto& c : cases) {
    // Stays empty for the rows without an answer, which then use the closed address. Otherwise the
    // server lives until the end of the iteration, past the call under test.
    std::optional<ScriptedMcpServer> server;
    if (c.answer) server.emplace(c.answer);
    const std::string address = server ? server->url() : closed;
    // TikHub rows take their address from here and custom rows from the config, so both are given
    // the same one.
    ScopedEnv endpoint("ZINDRA_TIKHUB_MCP_ENDPOINT", address);
    CurlHttpClient http;
    Failure failure = failureOf({c.kind, "th-key", address, ""}, http);
    std::string host = address.substr(std::string("http://").size());
    host = host.substr(0, host.find('/'));
    std::string message = c.message;
    // The 6 is the length of "{host}". Messages without the placeholder are compared as they
    // stand.
    if (auto at = message.find("{host}"); at != std::string::npos) message.replace(at, 6, host);
    EXPECT_EQ(failure.code, c.code) << c.message;
    EXPECT_EQ(failure.message, message) << c.code;
    EXPECT_EQ(failure.detail, c.detail) << c.code;
  }
}

TEST(OpenSource, AStopDuringTheHandshakeStaysAStop) {
  StoppedHttp stopped;
  // The stop is thrown by the first fetch, where other failures are turned into hands_connect. It
  // has to keep its type, or a caller would see a cancelled run as a connection problem. Nothing
  // contacts the address, because the client throws before any network use.
  EXPECT_THROW(openSource({"custom", "", "http://127.0.0.1:9/mcp", ""}, stopped), AbortError);
}
