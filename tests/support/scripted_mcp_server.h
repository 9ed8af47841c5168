#pragma once
// A loopback MCP endpoint for the data-source tests: each test scripts the
// answer to every JSON-RPC message, and the server records what arrived
// (message, raw body and the headers the client is meant to send).
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/json.h"
#include "sources/mcp_client.h"

namespace zindra::testing {

struct McpReply {
  McpReply(int status = 200, std::string body = "", std::string contentType = "application/json",
           std::vector<std::pair<std::string, std::string>> headers = {})
      : status(status), body(std::move(body)), contentType(std::move(contentType)), headers(std::move(headers)) {}

  int status;
  std::string body;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct McpExchange {
  Json message;  // null when the body was not JSON
  std::string body;
  std::optional<std::string> authorization;
  std::optional<std::string> sessionId;

  std::string method() const { return textOr(message, "method"); }
};

// The JSON-RPC answer carrying `result` for a request.
inline McpReply rpcResult(const Json& request, const Json& result) {
  return {200, compactJson(Json{{"jsonrpc", "2.0"}, {"id", memberOrNull(request, "id")}, {"result", result}})};
}

inline McpReply rpcError(const Json& request, const std::string& message) {
  return {200, compactJson(Json{{"jsonrpc", "2.0"},
                                {"id", memberOrNull(request, "id")},
                                {"error", {{"code", -32000}, {"message", message}}}})};
}

// A tools/call result whose content is one text.
inline Json textContent(const std::string& text) {
  return {{"content", Json::array({{{"type", "text"}, {"text", text}}})}};
}

// A tool with the given input properties (all of type string).
inline Json tool(const std::string& name, const std::vector<std::string>& properties,
                 const std::string& description = "") {
  Json props = Json::object();
  for (const auto& property : properties) props[property] = {{"type", "string"}};
  Json out = {{"name", name}};
  if (!description.empty()) out["description"] = description;
  out["inputSchema"] = {{"type", "object"}, {"properties", props}};
  return out;
}

// TikHub-shaped tools: search with region, video detail, paged comments.
inline ToolList tikhubLikeTools() {
  return {tool("fetch_search_video", {"keyword", "region", "count", "offset", "sort_type", "publish_time"},
               "Search videos by keyword"),
          tool("fetch_one_video", {"aweme_id"}, "Video detail"),
          tool("fetch_video_comments", {"aweme_id", "cursor", "count"}, "Comments of a video")};
}

class ScriptedMcpServer {
 public:
  using Script = std::function<McpReply(const Json& message)>;
  // For a script that needs the headers too (the session id a request carries).
  using ExchangeScript = std::function<McpReply(const McpExchange& exchange)>;
  using ToolCall = std::function<McpReply(const Json& request, const std::string& name, const Json& arguments)>;

  explicit ScriptedMcpServer(Script script)
      : ScriptedMcpServer(ExchangeScript([script = std::move(script)](const McpExchange& exchange) {
          return script(exchange.message);
        })) {}

  explicit ScriptedMcpServer(ExchangeScript script) : script_(std::move(script)) {
    server_.Post("/mcp", [this](const httplib::Request& request, httplib::Response& response) {
      McpExchange exchange;
      exchange.body = request.body;
      try {
        exchange.message = Json::parse(request.body);
      } catch (const Json::exception&) {
      }
      if (request.has_header("Authorization")) exchange.authorization = request.get_header_value("Authorization");
      if (request.has_header("Mcp-Session-Id")) exchange.sessionId = request.get_header_value("Mcp-Session-Id");
      {
        std::lock_guard lock(mutex_);
        exchanges_.push_back(exchange);
      }
      McpReply reply = script_(exchange);
      response.status = reply.status;
      for (const auto& [name, value] : reply.headers) response.set_header(name, value);
      response.set_content(reply.body, reply.contentType);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // A well-behaved server: a session id on the handshake, an empty 202 for
  // notifications, `tools` in one page, and `onCall` for every tools/call.
  ScriptedMcpServer(ToolList tools, ToolCall onCall)
      : ScriptedMcpServer([tools = std::move(tools), onCall = std::move(onCall)](const Json& message) -> McpReply {
          const std::string method = textOr(message, "method");
          if (method == "initialize") {
            McpReply reply = rpcResult(message, {{"protocolVersion", "2024-11-05"}, {"capabilities", Json::object()}});
            reply.headers.emplace_back("Mcp-Session-Id", "session-1");
            return reply;
          }
          if (method.starts_with("notifications/")) return {202, "", "text/plain"};
          if (method == "tools/list") return rpcResult(message, {{"tools", tools}});
          if (method == "tools/call") {
            const Json& params = memberOrNull(message, "params");
            return onCall(message, textOr(params, "name"), memberOrNull(params, "arguments"));
          }
          return rpcError(message, "Method not found");
        }) {}

  ~ScriptedMcpServer() {
    server_.stop();
    thread_.join();
  }
  ScriptedMcpServer(const ScriptedMcpServer&) = delete;
  ScriptedMcpServer& operator=(const ScriptedMcpServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/mcp"; }

  std::vector<McpExchange> exchanges() const {
    std::lock_guard lock(mutex_);
    return exchanges_;
  }
  std::vector<McpExchange> callsOf(const std::string& method) const {
    std::vector<McpExchange> out;
    for (const auto& exchange : exchanges()) {
      if (exchange.method() == method) out.push_back(exchange);
    }
    return out;
  }

 private:
  ExchangeScript script_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<McpExchange> exchanges_;
};

}  // namespace zindra::testing
