// The MCP client against loopback servers: a raw one for the exact request
// bytes, a scripted one for everything a server may answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "core/errors.h"
#include "host/curl_http_client.h"
#include "support/scripted_mcp_server.h"
#include "sources/mcp_client.h"
#include "sources/tikhub_endpoints.h"
#include "support/failure_of.h"
#include "support/raw_http_server.h"

using namespace zindra;
using zindra::testing::Failure;
using zindra::testing::failureOf;
using zindra::testing::McpReply;
using zindra::testing::RawHttpServer;
using zindra::testing::rpcError;
using zindra::testing::rpcResult;
using zindra::testing::ScriptedMcpServer;
using zindra::testing::textContent;

namespace {

// A server that answers every request with `reply`, whatever it asks.
ScriptedMcpServer answeringAlways(McpReply reply) {
  // The reply is captured by value, so the script keeps its own copy after this function's
  // parameter is gone, and it hands out a fresh copy for each request.
  return ScriptedMcpServer([reply](const Json&) { return reply; });
}

std::string raw200(const std::string& body, const std::string& extraHeaders = "") {
  // `extraHeaders` is pasted between two header lines, so each header in it must end with its own
  // CRLF, as "Mcp-Session-Id: sess-42\r\n" does. Content-Length counts the body's bytes, not its
  // characters, which matters for Chinese text.
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extraHeaders +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The 4 skips the blank line's own bytes. The request must contain that separator: `npos + 4`
// wraps round to 3, and the result would then start inside the request line.
std::string bodyOf(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }

}  // namespace

TEST(McpClient, HandshakeSendsCompactMessagesWithOrderedHeadersAndTheSessionId) {
  // One fixed answer serves all three posts. It says id 1 even to the request with id 2, and the
  // client is expected to accept it. Its empty result has no `tools`, which has to read as an
  // empty list and not as a failure.
  RawHttpServer server(raw200(R"({"jsonrpc":"2.0","id":1,"result":{}})", "Mcp-Session-Id: sess-42\r\n"));
  CurlHttpClient http;
  McpClient client(server.url("/mcp"), "Bearer th-key", http);
  client.initialize();
  EXPECT_TRUE(client.listTools().empty());

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(bodyOf(requests[0]),
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05",)"
            R"("capabilities":{},"clientInfo":{"name":"zindra","version":"0.1.0"}}})");
  // A notification carries no id and uses none up, so tools/list below gets 2 and not 3.
  EXPECT_EQ(bodyOf(requests[1]), R"({"jsonrpc":"2.0","method":"notifications/initialized","params":{}})");
  EXPECT_EQ(bodyOf(requests[2]), R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}})");

  const std::vector<std::string> ordered = {"POST /mcp HTTP/1.1\r\n", "Content-Type: application/json\r\n",
                                            "Accept: application/json, text/event-stream\r\n",
                                            "User-Agent: Zindra/0.1.0\r\n", "Authorization: Bearer th-key\r\n"};
  // `at` only moves forward: each header has to start no earlier than the one before it, while
  // other headers may stand in between. After the inner loop it holds the place of Authorization,
  // and the session header is then required to come after that.
  for (std::size_t i = 0; i < requests.size(); ++i) {
    std::size_t at = 0;
    for (const auto& line : ordered) {
      std::size_t found = requests[i].find(line);
      ASSERT_NE(found, std::string::npos) << line << requests[i];
      EXPECT_GE(found, at) << line << requests[i];
      at = found;
    }
    std::size_t session = requests[i].find("Mcp-Session-Id: sess-42\r\n");
    // The first request leaves before any answer could have given a session id, so the header must
    // be missing altogether and not just empty.
    if (i == 0) {
      EXPECT_EQ(requests[i].find("Mcp-Session-Id"), std::string::npos) << requests[i];
    } else {
      EXPECT_NE(session, std::string::npos) << requests[i];
      EXPECT_GT(session, at) << requests[i];
    }
  }
  // Ids 1 and 2 went to initialize and tools/list, so the next one to be given out is 3.
  EXPECT_EQ(client.nextId(), 3);
}

TEST(McpClient, EmptyAuthorizationSendsNoHeader) {
  RawHttpServer server(raw200(R"({"jsonrpc":"2.0","id":1,"result":{"tools":[]}})"));
  CurlHttpClient http;
  McpClient client(server.url("/mcp"), "", http);
  // Called without a handshake: listTools sends just its own request and does not start a session
  // by itself, hence the single request below.
  client.listTools();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].find("Authorization"), std::string::npos) << requests[0];
}

TEST(McpClient, SessionIdFollowsTheLatestAnswerFailuresIncluded) {
  int answered = 0;
  // The script counts its answers to tell the calls apart. The first answer names a session, the
  // second fails but names another in a lower-case header, and the later ones name none.
  ScriptedMcpServer server([&](const Json& message) {
    ++answered;
    McpReply reply = rpcResult(message, {{"tools", Json::array()}});
    if (answered == 1) reply.headers = {{"Mcp-Session-Id", "first"}};
    if (answered == 2) reply = {401, R"({"message":"bad key"})", "application/json", {{"mcp-session-id", "second"}}};
    // The third answer carries none: the held id stays.
    return reply;
  });
  CurlHttpClient http;
  McpClient client(server.url(), "", http);
  client.listTools();
  // This call throws, yet the id in its 401 answer must already have been stored, because the next
  // request is expected to carry "second".
  EXPECT_EQ(failureOf([&] { client.listTools(); }).code, "mcp_http");
  client.listTools();
  client.listTools();

  auto exchanges = server.exchanges();
  ASSERT_EQ(exchanges.size(), 4u);
  // Each exchange records the id the request was sent with, so the list runs one answer behind:
  // none, then "first" from answer one, then "second" from answer two, which is still held for the
  // fourth request.
  EXPECT_EQ(exchanges[0].sessionId, std::nullopt);
  EXPECT_EQ(exchanges[1].sessionId, "first");
  EXPECT_EQ(exchanges[2].sessionId, "second");
  EXPECT_EQ(exchanges[3].sessionId, "second");
  // Every request took the next id, the failed one too.
  for (std::size_t i = 0; i < exchanges.size(); ++i) EXPECT_EQ(exchanges[i].message["id"], i + 1);
}

TEST(McpClient, ReadsAnswersAsPlainJsonOrTheLastDataLineOfAnEventStream) {
  // The two answers differ only in `n`, so the outcome shows which data line was read: 1 for the
  // last one, 0 if the first had been taken.
  const std::string answer = R"({"jsonrpc":"2.0","id":1,"result":{"structuredContent":{"n":1}}})";
  const std::string older = R"({"jsonrpc":"2.0","id":1,"result":{"structuredContent":{"n":0}}})";
  // The space after "data:" is optional and lines may end in CRLF. A blank data line after the
  // answer does not replace it, and comment or id lines are passed over. A "data:" line indented
  // by a space does not count, and a list around the answer is not unwrapped: both end as an empty
  // response.
  struct Case {
    std::string body;
    std::string contentType;
    std::string outcome;  // the returned value as compact JSON, or the error message
  } cases[] = {
      {"  \n" + answer + "\n", "application/json", R"({"n":1})"},
      {"event: message\ndata: " + answer + "\n\n", "text/event-stream", R"({"n":1})"},
      {"event: message\ndata: " + older + "\n\nevent: message\ndata: " + answer + "\n\n", "text/event-stream",
       R"({"n":1})"},
      {"event: message\r\ndata: " + answer + "\r\n\r\n", "text/event-stream", R"({"n":1})"},
      {"data:" + answer + "\n", "text/event-stream", R"({"n":1})"},
      {": ping\n\nevent: message\ndata: " + answer + "\n\n: ping\n\ndata:   \n\n", "text/event-stream", R"({"n":1})"},
      {"event: message\nid: 7\n\n", "text/event-stream", "MCP 响应为空"},
      {"[" + answer + "]", "application/json", "MCP 响应为空"},
      {"", "application/json", "MCP 响应为空"},
      {"event: message\n data: " + answer + "\n", "text/event-stream", "MCP 响应为空"},
  };
  for (const auto& c : cases) {
    ScriptedMcpServer server = answeringAlways({200, c.body, c.contentType});
    CurlHttpClient http;
    McpClient client(server.url(), "", http);
    std::string outcome;
    // Success and failure are folded into one string so that the table needs a single expected
    // column. An answer that holds nothing readable must surface as a plain runtime_error, which
    // the cast checks: a ZindraError would carry a code.
    try {
      outcome = compactJson(client.callTool("search", Json::object()));
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(dynamic_cast<const ZindraError*>(&e), nullptr) << c.body;
      outcome = e.what();
    }
    EXPECT_EQ(outcome, c.outcome) << c.body;
  }
}

TEST(McpClient, NotificationIsNotReadAsAnAnswer) {
  // An empty 202 or any body at all: the handshake goes on.
  for (const std::string& body : {std::string(), std::string("not json")}) {
    // The method decides the answer: only the notification gets the 202 with the odd body, while
    // initialize gets a proper result. If the client parsed the notification's body, "" or "not
    // json" would make the handshake throw.
    ScriptedMcpServer server([&](const Json& message) -> McpReply {
      if (textOr(message, "method") == "notifications/initialized") return {202, body, "text/plain"};
      return rpcResult(message, {{"protocolVersion", "2024-11-05"}});
    });
    CurlHttpClient http;
    McpClient client(server.url(), "", http);
    EXPECT_NO_THROW(client.initialize()) << body;
    auto exchanges = server.exchanges();
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_FALSE(exchanges[1].message.contains("id"));
  }
}

TEST(McpClient, HttpFailuresExplainThemselvesInTikHubTerms) {
  const std::string dashboard = tikhubDashboardHost;
  const std::string invalidKey = "TikHub Key 无效。去 " + dashboard + "/dashboard/ai 复制 API Key，不要带 Bearer。";
  const std::string generic = "连不上数据 MCP。请检查 TikHub Key 或自定义 MCP 地址。";
  // Longer than the detail may be: only the first 180 characters are kept, here "<html>" and 174
  // of the x's.
  const std::string html = "<html>" + std::string(500, 'x') + "</html>";
  // The rows also fix which rule wins. A text about a missing session id decides before the status
  // does, for 401 and 500 alike, and letter case is ignored. `error.message` is preferred to a
  // top-level `message`, so "Account DISABLED" beats "email". JSON without a known text field
  // becomes the detail whole, and a `detail` that is an object or a number is written as compact
  // JSON.
  struct Case {
    int status;
    std::string body;
    std::string message;
    std::string detail;
  } cases[] = {
      {401, R"({"message":"Email not verified"})", "TikHub 邮箱还没验证，先去 " + dashboard + " 验证再探。",
       "Email not verified"},
      {401, R"({"detail":"API key expired"})", "TikHub Key 未激活或已过期，去 dashboard 重建一把。", "API key expired"},
      {401, R"({"error":{"message":"Account DISABLED"},"message":"email"})",
       "TikHub Key 未激活或已过期，去 dashboard 重建一把。", "Account DISABLED"},
      {401, "", invalidKey, ""},
      {401, R"({"ok":false,"hint":"email"})", "TikHub 邮箱还没验证，先去 " + dashboard + " 验证再探。",
       R"({"ok":false,"hint":"email"})"},
      {500, R"({"jsonrpc":"2.0","error":{"code":-32000,"message":"Bad Request: Missing SESSION id"}})",
       "TikHub MCP 会话没带上，请再点一次完成。", "Bad Request: Missing SESSION id"},
      {401, "missing session id", "TikHub MCP 会话没带上，请再点一次完成。", "missing session id"},
      {402, R"({"detail":{"code":"balance","need":0.01}})", "TikHub 余额不够，这个接口要扣费。",
       R"({"code":"balance","need":0.01})"},
      {403, R"({"detail":403})", "TikHub 拒绝：邮箱未验证、Key 没权限，或账号被禁用。", "403"},
      {429, "slow down", "TikHub 限流了，稍后再探。", "slow down"},
      {503, html, generic, html.substr(0, 180)},
      {404, "  \n ", generic, "  \n "},
  };
  for (const auto& c : cases) {
    ScriptedMcpServer server = answeringAlways({c.status, c.body, "application/json"});
    CurlHttpClient http;
    McpClient client(server.url(), "", http);
    // Comparing the whole Failure checks code, message and detail at once. The code is "mcp_http"
    // for every status, so the message is what tells the cases apart.
    EXPECT_EQ(failureOf([&] { client.initialize(); }), (Failure{"mcp_http", c.message, c.detail})) << c.body;
  }
}

TEST(McpClient, ErrorAnswersAndMissingResultsFailWithTheirCodes) {
  // Each row pairs what the server says with the call that meets it, since the same missing result
  // fails as "mcp_init" in the handshake and as "mcp_call" in a tool call. A detail of "(none)" is
  // distinct from the empty detail that an empty 401 body gives.
  struct Case {
    std::function<McpReply(const Json&)> answer;
    std::function<void(McpClient&)> action;
    Failure failure;
  } cases[] = {
      {[](const Json& m) { return rpcError(m, "Invalid params"); },
       [](McpClient& c) { c.callTool("search", Json::object()); },
       {"mcp_rpc", "数据源 tools/call 失败：Invalid params", "(none)"}},
      {[](const Json& m) { return rpcError(m, "unsupported"); }, [](McpClient& c) { c.initialize(); },
       {"mcp_rpc", "数据源 initialize 失败：unsupported", "(none)"}},
      {[](const Json& m) { return rpcResult(m, nullptr); }, [](McpClient& c) { c.initialize(); },
       {"mcp_init", "数据 MCP 初始化失败，请检查地址和鉴权。", "(none)"}},
      {[](const Json& m) { return rpcResult(m, false); }, [](McpClient& c) { c.initialize(); },
       {"mcp_init", "数据 MCP 初始化失败，请检查地址和鉴权。", "(none)"}},
      {[](const Json& m) -> McpReply { return {200, R"({"jsonrpc":"2.0","id":)" + compactJson(m["id"]) + "}"}; },
       [](McpClient& c) { c.callTool("fetch_search_video", Json::object()); },
       {"mcp_call", "数据源调用 fetch_search_video 失败。", "(none)"}},
      {[](const Json& m) {
         // `isError` is looked at before `structuredContent`, which is ignored here. The text
         // items are joined with a newline into the detail, "bad\ninput"; the next row shows that
         // detail cut from 450 characters to 400.
         return rpcResult(m, {{"isError", true},
                              {"content", {{{"type", "text"}, {"text", "bad"}}, {{"type", "text"}, {"text", "input"}}}},
                              {"structuredContent", {{"ignored", true}}}});
       },
       [](McpClient& c) { c.callTool("fetch_video_comments", Json::object()); },
       {"mcp_tool", "数据源工具 fetch_video_comments 报错。", "bad\ninput"}},
      {[](const Json& m) { return rpcResult(m, {{"isError", true}, {"content", textContent(std::string(450, 'e'))["content"]}}); },
       [](McpClient& c) { c.callTool("t", Json::object()); },
       {"mcp_tool", "数据源工具 t 报错。", std::string(400, 'e')}},
  };
  for (const auto& c : cases) {
    ScriptedMcpServer server(c.answer);
    CurlHttpClient http;
    McpClient client(server.url(), "", http);
    EXPECT_EQ(failureOf([&] { c.action(client); }), c.failure);
  }
}

TEST(McpClient, ToolResultsReturnStructuredContentParsedTextTextOrTheWholeResult) {
  // The rows follow the order of choice: structured content first, then the joined texts parsed as
  // JSON, then the same text unparsed, and the whole result if there is no content to join.
  // Joining comes before parsing, so "{\"a\":" and "1}" give {"a":1}. An image item still takes
  // its place as an empty piece, which is why "x" after it reads "\nx".
  struct Case {
    Json result;
    Json expected;
  } cases[] = {
      {{{"content", textContent(R"({"a":1})")["content"]}, {"structuredContent", {{"b", 2}}}}, {{"b", 2}}},
      {textContent(R"({"data":{"videos":[]}})"), {{"data", {{"videos", Json::array()}}}}},
      {textContent("[1,2]"), Json::array({1, 2})},
      {textContent("no JSON here"), "no JSON here"},
      {{{"content", {{{"type", "text"}, {"text", "{\"a\":"}}, {{"type", "text"}, {"text", "1}"}}}}}, {{"a", 1}}},
      {{{"content", {{{"type", "image"}, {"data", "..."}}, {{"type", "text"}, {"text", "x"}}}}}, "\nx"},
      {{{"content", Json::array()}, {"meta", 1}}, {{"content", Json::array()}, {"meta", 1}}},
      {{{"other", "kept"}}, {{"other", "kept"}}},
  };
  for (const auto& c : cases) {
    ScriptedMcpServer server([&](const Json& m) { return rpcResult(m, c.result); });
    CurlHttpClient http;
    McpClient client(server.url(), "", http);
    EXPECT_EQ(client.callTool("search", {{"keyword", "风扇"}}), c.expected) << c.result;
    auto calls = server.exchanges();
    ASSERT_EQ(calls.size(), 1u);
    // Compared as text and not as a tree, so the order of members counts too: `name` goes before
    // `arguments`.
    EXPECT_EQ(compactJson(calls[0].message["params"]), R"({"name":"search","arguments":{"keyword":"风扇"}})");
  }
}

TEST(McpClient, ListToolsFollowsCursorsForAtMostTwentyPages) {
  // The endless server never stops offering a cursor, so only the client's own limit of 20 pages
  // ends the loop. The finite one stops it after its third answer.
  struct Case {
    bool endless;
    std::size_t requests;
  } cases[] = {{true, 20}, {false, 3}};
  for (const auto& c : cases) {
    int page = 0;
    ScriptedMcpServer server([&](const Json& m) {
      ++page;
      // Numbering the tool by page lets the last name prove that pages are appended in order. In
      // the finite case pages 1 and 2 hand out "page1" and "page2", and page 3 hands out "", which
      // must count as no further page and not as a cursor to send.
      Json result = {{"tools", {{{"name", "tool" + std::to_string(page)}}}}};
      // The finite server ends with an empty cursor.
      result["nextCursor"] = c.endless || page < 3 ? "page" + std::to_string(page) : "";
      return rpcResult(m, result);
    });
    CurlHttpClient http;
    McpClient client(server.url(), "", http);
    ToolList tools = client.listTools();
    auto exchanges = server.exchanges();
    ASSERT_EQ(exchanges.size(), c.requests);
    ASSERT_EQ(tools.size(), c.requests);
    EXPECT_EQ(tools.back()["name"], "tool" + std::to_string(c.requests));
    EXPECT_EQ(compactJson(exchanges[0].message["params"]), "{}");
    for (std::size_t i = 1; i < exchanges.size(); ++i) {
      // Request `i` carries the cursor from the answer before it: the second request, at index 1,
      // sends "page1". The first sends empty params and no cursor member.
      EXPECT_EQ(compactJson(exchanges[i].message["params"]), R"({"cursor":"page)" + std::to_string(i) + R"("})");
    }
  }
}

TEST(McpClient, BearerAuthorizationGivesOneHeaderForAnyPastedForm) {
  // The scheme is matched in any letter case, and the space around it, tabs, a line end and the
  // ideographic space U+3000 included, is dropped before one "Bearer " is put in front.
  for (const char* pasted : {"th-key", "Bearer th-key", "bearer th-key", "BEARER\tth-key", "  Bearer   th-key \n",
                             "\xE3\x80\x80" "th-key"}) {
    EXPECT_EQ(bearerAuthorization(pasted), "Bearer th-key") << pasted;
  }
  // The scheme is taken off only when white space follows it, so this counts as a key that happens
  // to begin with "Bearer".
  EXPECT_EQ(bearerAuthorization("Bearerth-key"), "Bearer Bearerth-key");
  // One scheme is removed and one added: "Bearer x" is what remains after the first step, and it
  // gets the prefix again.
  EXPECT_EQ(bearerAuthorization("Bearer Bearer x"), "Bearer Bearer x");
}

TEST(McpClient, ResponseHeaderFindsNamesInAnyCase) {
  HttpResponse response;
  // The same name appears twice, first with an empty value; the lookup is expected to give the
  // filled one. A name that is not there gives "", so a caller cannot tell a missing header from
  // an empty one.
  response.headers = {{"content-type", "text/plain"}, {"mcp-session-id", ""}, {"mcp-session-id", "abc"},
                      {"X-Odd", "by-hand"}};
  EXPECT_EQ(responseHeader(response, "Mcp-Session-Id"), "abc");
  EXPECT_EQ(responseHeader(response, "X-Odd"), "by-hand");
  EXPECT_EQ(responseHeader(response, "x-missing"), "");
}

// Whatever a broken or hostile server sends ends in a clear error or a
// usable value; nothing crashes or hangs.
TEST(McpClient, BadAnswersEndInClearErrors) {
  const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::string big(20 * 1024 * 1024, 'z');
  // The content type sent below is neither JSON nor an event stream, so the form of the answer has
  // to be found from the body alone: "data: [1,2]" is still read as a stream line and fails as
  // "mcp_call", having no result. Deep nesting fails when it is the answer itself, but as a tool's
  // text it comes back unparsed as a string.
  struct Case {
    std::string name;
    std::string body;
    std::string code;  // the failure's code, "(general)", or "" when a value comes back
    std::function<void(const Json&)> checkValue;
  } cases[] = {
      {"garbage", "\x01\x02garbage\xFF", "(general)", nullptr},
      {"broken json", R"({"jsonrpc":"2.0","result":)", "(general)", nullptr},
      {"nested 100000 deep", deep, "(general)", nullptr},
      {"event stream without data", "event: message\nretry: 10\n\n", "(general)", nullptr},
      {"20 MB garbage", big, "(general)", nullptr},
      {"answer is a list", "data: [1,2]\n", "mcp_call", nullptr},
      {"invalid UTF-8 in a text", std::string(R"({"result":{"content":[{"type":"text","text":")") + "\xC3(" + R"("}]}})",
       "", [](const Json& value) { EXPECT_EQ(value, "\xEF\xBF\xBD("); }},
      // Reading a big JSON text is the JSON reader's own business and slow in
      // debug builds; a tenth of the garbage size shows the path well enough.
      {"2 MB text", R"({"result":{"content":[{"type":"text","text":")" + big.substr(0, big.size() / 10) + R"("}]}})",
       "", [&](const Json& value) { EXPECT_EQ(value.get_ref<const std::string&>().size(), big.size() / 10); }},
      {"deep text content", compactJson(Json{{"result", textContent(deep)}}), "",
       [&](const Json& value) { EXPECT_EQ(value, deep); }},
      {"result is a number", R"({"result":42})", "", [](const Json& value) { EXPECT_EQ(value, 42); }},
  };
  for (const auto& c : cases) {
    ScriptedMcpServer server = answeringAlways({200, c.body, "application/octet-stream"});
    CurlHttpClient http;
    McpClient client(server.url(), "", http);
    Json value;
    // `value` is assigned only if the call returns, so it stays null in the failing rows. Those
    // rows have no `checkValue`, and an empty std::function tests false below.
    Failure failure = failureOf([&] { value = client.callTool("t", Json::object()); });
    EXPECT_EQ(failure.code, c.code.empty() ? "(no error)" : c.code) << c.name << ": " << failure;
    if (!c.code.empty()) {
      EXPECT_FALSE(failure.message.empty()) << c.name;
    }
    if (c.checkValue) c.checkValue(value);
  }
  // A server listing ten thousand tools in one page.
  ToolList many;
  // All the tools come in one answer without a cursor, so the page limit plays no part and nothing
  // may be dropped for sheer number.
  for (int i = 0; i < 10000; ++i) many.push_back({{"name", "tool" + std::to_string(i)}});
  ScriptedMcpServer server([&](const Json& m) { return rpcResult(m, {{"tools", many}}); });
  CurlHttpClient http;
  McpClient client(server.url(), "", http);
  EXPECT_EQ(client.listTools().size(), 10000u);
}

// Calls in flight together that meet the end of their session start one new
// session between them, and each is made again in it.
TEST(McpClient, CallsThatMeetAnEndedSessionTogetherStartOneNewSession) {
  using namespace std::chrono_literals;
  // Atomic because the script can run for several connections at once while the test's own thread
  // reads the count at the end.
  std::atomic<int> initializes{0};
  // Wrapping the lambda in ExchangeScript selects the form that receives the whole exchange; the
  // message alone would not show which session a request was sent in.
  ScriptedMcpServer server(ScriptedMcpServer::ExchangeScript([&](const zindra::testing::McpExchange& exchange) -> McpReply {
    const std::string method = exchange.method();
    if (method == "initialize") {
      const int session = ++initializes;
      // Slow enough that the other calls meet the ended session meanwhile.
      std::this_thread::sleep_for(100ms);
      McpReply reply = rpcResult(exchange.message, {{"protocolVersion", "2024-11-05"}});
      reply.headers.emplace_back("Mcp-Session-Id", "s" + std::to_string(session));
      return reply;
    }
    if (method.starts_with("notifications/")) return {202, "", "text/plain"};
    // Only tool calls sent in the first session are refused. The new handshake and the calls
    // repeated under "s2" fall through to normal answers.
    if (exchange.sessionId == "s1" && method == "tools/call") {
      // The pause keeps the refused calls open together, so that the four are sent under "s1"
      // before the first 404 can lead to a new session.
      std::this_thread::sleep_for(30ms);
      return {404, R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"Session not found"}})"};
    }
    return rpcResult(exchange.message, textContent(R"({"ok":true})"));
  }));
  CurlHttpClient http;
  McpClient client(server.url(), "", http);
  client.initialize();

  std::vector<std::future<Json>> calls;
  for (int i = 0; i < 4; ++i) {
    // `i` is copied because the loop changes it while the threads run; the client is shared by
    // reference, since sharing one session is the point of the test.
    calls.push_back(std::async(std::launch::async, [&client, i] {
      return client.callTool("fetch_video_comments", Json{{"aweme_id", "v" + std::to_string(i)}});
    }));
  }
  // `get` rethrows what a call threw, so a 404 that reached the caller would fail the test here.
  for (auto& call : calls) EXPECT_EQ(call.get(), Json({{"ok", true}}));
  // One handshake is the explicit one above and one is the renewal. Had each call renewed for
  // itself, the count would be 5.
  EXPECT_EQ(initializes.load(), 2);
  EXPECT_EQ(client.sessionId(), "s2");
  std::map<std::string, int> callsBySession;
  for (const auto& exchange : server.callsOf("tools/call")) ++callsBySession[exchange.sessionId.value_or("-")];
  // Eight calls reach the server for four made: each is refused once under "s1" and answered once
  // under "s2".
  EXPECT_EQ(callsBySession, (std::map<std::string, int>{{"s1", 4}, {"s2", 4}}));
  // Every request took an id of its own; a repeat is the same request again.
  std::set<std::int64_t> ids;
  for (const auto& exchange : server.exchanges()) {
    if (exchange.message.contains("id")) ids.insert(exchange.message["id"].get<std::int64_t>());
  }
  // Two handshakes and four calls make six ids, although ten requests with an id arrive: the four
  // repeats keep their ids and the set counts them once. Notifications have none and are left out.
  EXPECT_EQ(ids.size(), 2u + 4u);
}
