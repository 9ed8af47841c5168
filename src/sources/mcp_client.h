#pragma once
// A client for one MCP server: JSON-RPC 2.0 messages POSTed to one endpoint,
// answered with plain JSON or an event stream whose last data line holds the
// answer. Plain request and response: no standing stream, no session end.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cancel.h"
#include "core/http.h"
#include "core/json.h"

namespace zindra {

// Whose server it is decides how its failures are worded: TikHub's messages
// point at TikHub's key and dashboard, a custom server's name that server.
enum class McpServer { tikhub, custom };

// The most one MCP answer may bring; see defaultBodyLimit.
inline constexpr std::size_t mcpBodyLimit = defaultBodyLimit;

// The server's tools as listed, in its order; each normally an object with
// "name" and, when given, "description" and "inputSchema" -> "properties".
using ToolList = std::vector<Json>;

// A run calls one client from several threads at once: ids are taken
// atomically, and the session id is shared under a lock.
class McpClient {
 public:
  // `authorization` is the whole Authorization header value (empty: none).
  // `fetch` must outlive the client.
  McpClient(std::string url, std::string authorization, HttpClient& fetch, McpServer server = McpServer::tikhub);

  // The handshake: "initialize", then the "notifications/initialized"
  // notification. Throws "mcp_init" when the server gives no result. A
  // fired `signal` ends it at once with AbortError, as for every call.
  void initialize(Signal signal = nullptr);
  // Every page of "tools/list", at most 20 pages.
  ToolList listTools(Signal signal = nullptr);
  // The tool's result: its structured content, its text content as parsed
  // JSON or as text, or the whole result. Throws "mcp_call" without a
  // result and "mcp_tool" when the tool reports an error. A fired `signal`
  // ends the call at once with AbortError.
  Json callTool(const std::string& name, const Json& arguments, Signal signal = nullptr);

  void notify(const std::string& method, const Json& params, Signal signal = nullptr);
  // A request with the next id; its "result" (null when missing). Throws
  // "mcp_rpc" for an error answer.
  Json rpc(const std::string& method, const Json& params, Signal signal = nullptr);
  // One message delivered. Throws "mcp_http" for a status outside 200-299;
  // for a notification the body is not read as an answer and null is
  // returned. A 429 or 503 asking for a short wait (retryAfterBound) is
  // waited out and the message sent once more; a 404 to a message that
  // carried a session id means the server ended that session, so a new one
  // is started (without the old id) and the message sent once more. Calls
  // that meet the same ended session together start one new session.
  Json send(const Json& message, Signal signal, bool notification);

  const std::string& url() const { return url_; }
  McpServer server() const { return server_; }
  const std::string& authorization() const { return authorization_; }
  std::optional<std::string> sessionId() const;
  std::int64_t nextId() const { return shared_->nextId.load(); }

 private:
  // The server's words cut to `units` for an error, without the
  // Authorization value it was sent, which some servers echo back.
  std::string withoutCredentials(std::string_view text, std::size_t units) const;
  // How a message goes out: `fresh` without a session id (the handshake
  // asks for a new session); `mayRestart` false within a restart, so a
  // server that ends every session is not asked for new ones forever.
  struct Delivery {
    bool fresh = false;
    bool mayRestart = true;
  };
  Json deliver(const Json& message, Signal signal, bool notification, Delivery how);
  Json request(const std::string& method, const Json& params, Signal signal, Delivery how);
  void handshake(Signal signal, bool restarting);
  // Starts a new session in place of `ended`, unless another call already has.
  void restartSession(const std::string& ended, Signal signal);
  // One POST of the message's text with `session` as its id; takes up any
  // session id handed out.
  HttpResponse post(const std::string& body, const std::optional<std::string>& session, Signal signal);

  // What the calls share; held apart so that the client can be moved.
  struct Shared {
    std::mutex sessionMutex;
    std::optional<std::string> sessionId;
    std::mutex restartMutex;  // one session restart at a time
    std::atomic<std::int64_t> nextId{1};
  };

  std::string url_;
  std::string authorization_;
  HttpClient& fetch_;
  McpServer server_;
  std::unique_ptr<Shared> shared_ = std::make_unique<Shared>();
};

// "Bearer {key}" for a pasted key, with or without its own "Bearer " prefix
// (any letter case) and white space around it.
std::string bearerAuthorization(std::string_view key);

// The value of a response header by name, in any letter case; empty when
// the response has none.
std::string responseHeader(const HttpResponse& response, std::string_view name);

// The JSON answer in a response body: the body itself when it is a JSON
// object, else the last non-empty "data:" line of an event stream. Throws
// std::runtime_error "MCP 响应为空" when there is no such line, and the JSON
// reader's error when the answer is not JSON.
Json parseMcpResponse(std::string_view body);

// The server's own words in an error body: its error message, message or
// detail when the body is JSON, else its first 180 characters; none for an
// empty body.
std::optional<std::string> serverErrorText(std::string_view body);

// The user's message for a failed HTTP exchange with TikHub's MCP server.
std::string mcpHttpMessage(int status, std::string_view text);
// The same for a custom server at `url`, named by its host.
std::string customMcpHttpMessage(int status, std::string_view text, std::string_view url);

}  // namespace zindra
