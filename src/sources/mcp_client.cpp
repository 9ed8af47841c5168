/*
 * Talks JSON-RPC to one MCP server and turns its answers and failures into values or worded
 * errors. The public calls end in deliver, which sends through post, repeats a message at most
 * once, and checks the status before the body is parsed. Requests then go through request, which
 * numbers them and unwraps the result. The session id is shared state: post stores whatever id a
 * response brings, and later messages carry it. The handshake is therefore meant to come before
 * other calls, and deliver runs it again when the server has ended the session.
 */
#include "sources/mcp_client.h"

#include <stdexcept>

#include "core/errors.h"
#include "core/regex.h"
#include "core/secret_redaction.h"
#include "core/text.h"
#include "core/text_patterns.h"
#include "sources/mcp_values.h"
#include "sources/tikhub_endpoints.h"

namespace zindra {

namespace {

constexpr const char* protocolRevision = "2024-11-05";
constexpr const char* clientVersion = "0.1.0";
constexpr int maxToolPages = 20;
constexpr std::size_t errorDetailUnits = 400;
constexpr std::size_t errorExcerptUnits = 180;

// The "text" of every element of a result's "content", joined by line feeds.
std::string contentText(const Json& result) {
  // An element without text still adds an empty string, so one standing between two texts leaves a
  // blank line.
  const Json& content = memberOrNull(result, "content");
  std::vector<std::string> texts;
  if (content.is_array()) {
    for (const Json& element : content) texts.push_back(asText(memberOrNull(element, "text")));
  }
  return join(texts, "\n");
}

}  // namespace

McpClient::McpClient(std::string url, std::string authorization, HttpClient& fetch, McpServer server)
    : url_(std::move(url)), authorization_(std::move(authorization)), fetch_(fetch), server_(server) {}

std::string McpClient::withoutCredentials(std::string_view text, std::size_t units) const {
  return redactedExcerpt(text, units, authorizationSecrets(authorization_));
}

// Hands out a copy taken under the lock, so the caller can use it while another thread replaces
// the id.
std::optional<std::string> McpClient::sessionId() const {
  std::lock_guard lock(shared_->sessionMutex);
  return shared_->sessionId;
}

HttpResponse McpClient::post(const std::string& body, const std::optional<std::string>& session, Signal signal) {
  HttpRequest request;
  request.url = url_;
  request.method = "POST";
  request.headers = {
      {"Content-Type", "application/json"},
      {"Accept", "application/json, text/event-stream"},
      {"User-Agent", std::string("Zindra/") + clientVersion},
  };
  if (!authorization_.empty()) request.headers.emplace_back("Authorization", authorization_);
  if (session) request.headers.emplace_back("Mcp-Session-Id", *session);
  request.body = body;
  request.maxBodyBytes = mcpBodyLimit;

  HttpResponse response = fetch_.fetch(request, signal);
  // Servers hand out the session id on any answer, failures included.
  std::string handedOut = responseHeader(response, "Mcp-Session-Id");
  // A response without the header leaves the current id in place. The lock is taken after the
  // exchange, so parallel calls do not wait for each other's network time.
  if (!handedOut.empty()) {
    std::lock_guard lock(shared_->sessionMutex);
    shared_->sessionId = handedOut;
  }
  return response;
}

Json McpClient::send(const Json& message, Signal signal, bool notification) {
  return deliver(message, signal, notification, {});
}

Json McpClient::deliver(const Json& message, Signal signal, bool notification, Delivery how) {
  // Serialized once, so a repeated message is identical, its JSON-RPC id included.
  const std::string body = compactJson(message);
  // Read anew for each attempt, because the id may have changed during a wait or a restart.
  auto session = [&]() -> std::optional<std::string> { return how.fresh ? std::nullopt : sessionId(); };
  // Kept so that a 404 is matched with the id this message really carried, not with one another
  // thread has stored since.
  const std::optional<std::string> carried = session();
  HttpResponse response = post(body, carried, signal);
  // One branch at most runs, and its second response is final: a 404 that follows a waited-out 429
  // is reported as an error and starts no new session. A 404 to a message without a session id is
  // reported too.
  if (auto delay = retryAfter(response, retryAfterBound)) {
    waitBeforeRetry(*delay, signal);
    response = post(body, session(), signal);
  } else if (response.status == 404 && carried && how.mayRestart) {
    restartSession(*carried, signal);
    response = post(body, session(), signal);
  }

  if (response.status < 200 || response.status > 299) {
    std::optional<std::string> detail = serverErrorText(response.body);
    // The text picks the wording of the message and is not quoted in it; the server's words go
    // into the detail, with the credentials taken out.
    const std::string text = detail ? *detail : response.body;
    throw ZindraError("mcp_http",
                      server_ == McpServer::tikhub ? mcpHttpMessage(response.status, text)
                                                   : customMcpHttpMessage(response.status, text, url_),
                      withoutCredentials(detail ? *detail : response.body, errorDetailUnits));
  }
  if (notification) return nullptr;
  return parseMcpResponse(response.body);
}

void McpClient::restartSession(const std::string& ended, Signal signal) {
  // Calls in flight together meet the ended session together; the first
  // starts the new one, the others wait for it and go on in it.
  std::lock_guard restarting(shared_->restartMutex);
  // If two calls both carried "s1" and the first has already moved on to "s2", the second finds a
  // different id here and returns to resend with "s2".
  if (sessionId() != ended) return;
  handshake(signal, true);
}

Json McpClient::request(const std::string& method, const Json& params, Signal signal, Delivery how) {
  // Taken atomically, so calls running in parallel get different ids, starting from 1.
  const std::int64_t id = shared_->nextId++;
  Json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
  Json answer = deliver(message, signal, false, how);
  // An error of null, false, 0 or empty text counts as none; a plain text error is used as the
  // message itself.
  const Json& error = memberOrNull(answer, "error");
  if (truth(error)) {
    std::string text = asText(error.is_object() ? memberOrNull(error, "message") : error);
    throw ZindraError("mcp_rpc", "数据源 " + method + " 失败：" + withoutCredentials(text, errorDetailUnits));
  }
  return memberOrNull(answer, "result");
}

Json McpClient::rpc(const std::string& method, const Json& params, Signal signal) {
  return request(method, params, signal, {});
}

// Carries no id and yields no result, but a failed HTTP status still throws.
void McpClient::notify(const std::string& method, const Json& params, Signal signal) {
  Json notification = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  send(notification, signal, true);
}

void McpClient::initialize(Signal signal) { handshake(signal, false); }

void McpClient::handshake(Signal signal, bool restarting) {
  Json params = {{"protocolVersion", protocolRevision},
                 {"capabilities", Json::object()},
                 {"clientInfo", {{"name", "zindra"}, {"version", clientVersion}}}};
  // Only the presence of a result is checked: the server's protocol version
  // and capabilities are not negotiated.
  if (!truth(request("initialize", params, signal, {.fresh = true, .mayRestart = false}))) {
    throw ZindraError("mcp_init", "数据 MCP 初始化失败，请检查地址和鉴权。");
  }
  Json notification = {{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}, {"params", Json::object()}};
  // Within a restart the calling thread holds restartMutex, which is not recursive, so this
  // message must not trigger another restart.
  deliver(notification, signal, true, {.fresh = false, .mayRestart = !restarting});
}

ToolList McpClient::listTools(Signal signal) {
  ToolList tools;
  Json cursor;
  // A server that never stops handing out cursors is read for a bounded
  // number of pages; what was gathered is still usable.
  for (int page = 0; page < maxToolPages; ++page) {
    Json params = Json::object();
    if (!cursor.is_null()) params["cursor"] = cursor;
    Json result = rpc("tools/list", params, signal);
    const Json& listed = memberOrNull(result, "tools");
    // A page without a list adds nothing, yet its cursor is still followed.
    if (listed.is_array()) tools.insert(tools.end(), listed.begin(), listed.end());
    const Json& next = memberOrNull(result, "nextCursor");
    if (!truth(next)) break;
    cursor = next;
  }
  return tools;
}

Json McpClient::callTool(const std::string& name, const Json& arguments, Signal signal) {
  Json result = rpc("tools/call", {{"name", name}, {"arguments", arguments}}, signal);
  if (!truth(result)) throw ZindraError("mcp_call", "数据源调用 " + name + " 失败。");
  if (truth(memberOrNull(result, "isError"))) {
    throw ZindraError("mcp_tool", "数据源工具 " + name + " 报错。",
                      withoutCredentials(contentText(result), errorDetailUnits));
  }
  // Structured content wins over text. Without either, the whole result is returned so that the
  // caller can look for itself.
  if (isPresent(result, "structuredContent")) return result.at("structuredContent");
  std::string text = contentText(result);
  if (text.empty()) return result;
  // The text "42" comes back as a number, while "done" is not JSON and comes back as text.
  try {
    return parseJson(text);
  } catch (const Json::exception&) {
    return text;
  }
}

std::string bearerAuthorization(std::string_view key) {
  static const Regex bearerPrefix(std::string("^bearer") + patterns::white + "+", /*caseInsensitive=*/true);
  // " bearer abc " becomes "Bearer abc"; "bearerabc" has no space after the word and is kept whole
  // as the key.
  return "Bearer " + bearerPrefix.replaceFirst(trimWhite(key), "");
}

std::string responseHeader(const HttpResponse& response, std::string_view name) {
  // The client hands over lower-cased names; the name as asked is tried as
  // well for a response built by hand.
  auto lookUp = [&](std::string_view wanted) -> std::string {
    for (const auto& [headerName, value] : response.headers) {
      // An entry with an empty value is passed over, so a later one of the same name can still be
      // found.
      if (headerName == wanted && !value.empty()) return value;
    }
    return {};
  };
  std::string lowered = toLowerUnicode(name);
  std::string value = lookUp(lowered);
  return value.empty() ? lookUp(name) : value;
}

Json parseMcpResponse(std::string_view body) {
  // Read in place: an answer may be tens of megabytes, and a trimmed copy
  // would hold it twice.
  const std::size_t start = body.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) throw std::runtime_error("MCP 响应为空");
  const std::string_view trimmed = body.substr(start);
  if (startsWith(trimmed, "{")) return parseJson(trimmed);
  std::string last;
  std::string_view rest = trimmed;
  // Each data line replaces the one before, so messages streamed ahead of the answer are dropped.
  // A last line without a line feed is read as well.
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!startsWith(line, "data:")) continue;
    // A CRLF stream leaves a carriage return at the end, which the trim takes.
    std::string data = trimWhite(line.substr(5));
    if (!data.empty()) last = std::move(data);
  }
  if (last.empty()) throw std::runtime_error("MCP 响应为空");
  return parseJson(last);
}

std::optional<std::string> serverErrorText(std::string_view body) {
  std::string trimmed = trimWhite(body);
  if (trimmed.empty()) return std::nullopt;
  Json parsed;
  try {
    parsed = parseJson(trimmed);
  } catch (const Json::exception&) {
    return utf16Prefix(trimmed, errorExcerptUnits);
  }
  // The first non-null value wins, in this order. With none, the caller falls back to the raw
  // body.
  for (const Json* found : {&memberOrNull(memberOrNull(parsed, "error"), "message"), &memberOrNull(parsed, "message"),
                            &memberOrNull(parsed, "detail")}) {
    // Some servers put a structure under "detail" (a list of validation
    // problems, say); its compact JSON keeps the server's words for the
    // message tests and for the user.
    if (!found->is_null()) return asText(*found);
  }
  return std::nullopt;
}

std::string mcpHttpMessage(int status, std::string_view text) {
  const std::string lowered = toLowerUnicode(text);
  auto mentions = [&](std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) {
      if (contains(lowered, part)) return true;
    }
    return false;
  };
  const std::string dashboard = tikhubDashboardHost;
  // Tested before the status, since the text alone decides it. The narrower 401 cases must
  // likewise stay above the plain 401, which would otherwise catch them all.
  if (mentions({"missing session id"})) return "TikHub MCP 会话没带上，请再点一次完成。";
  if (status == 401 && mentions({"email", "verif"})) {
    return "TikHub 邮箱还没验证，先去 " + dashboard + " 验证再探。";
  }
  if (status == 401 && mentions({"activat", "disabled", "expired"})) {
    return "TikHub Key 未激活或已过期，去 dashboard 重建一把。";
  }
  if (status == 401) {
    return "TikHub Key 无效。去 " + dashboard + "/dashboard/ai 复制 API Key，不要带 Bearer。";
  }
  if (status == 402) return "TikHub 余额不够，这个接口要扣费。";
  if (status == 403) return "TikHub 拒绝：邮箱未验证、Key 没权限，或账号被禁用。";
  if (status == 429) return "TikHub 限流了，稍后再探。";
  return "连不上数据 MCP。请检查 TikHub Key 或自定义 MCP 地址。";
}

std::string customMcpHttpMessage(int status, std::string_view text, std::string_view url) {
  const std::string server = "自定义 MCP 服务器 " + hostOfUrl(url);
  const std::string code = "（HTTP " + std::to_string(status) + "）";
  // The one case decided by the text; the rest go by status and show the code, so the user can
  // pass it on to whoever runs the server.
  if (contains(toLowerUnicode(text), "missing session id")) return server + " 说会话没带上，请再试一次。";
  if (status == 401 || status == 403) return server + " 拒绝了鉴权" + code + "，请检查它的鉴权（custom-auth）。";
  if (status == 404) return server + " 上没有这个地址" + code + "，请检查 MCP 地址。";
  if (isRateLimitStatus(status)) return server + " 正在限流" + code + "，请稍后再试。";
  return server + " 出错了" + code + "，请检查地址和鉴权。";
}

}  // namespace zindra
