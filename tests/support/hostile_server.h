#pragma once
// A loopback server that misbehaves on purpose, for tests and benchmarks of
// how the program holds up against broken or hostile services.
//
// It speaks just enough of two protocols for a whole research run to reach
// it: MCP at any path but the model's (initialize with a session id,
// notifications, tools/list with search, detail and comment tools, tools/call
// answering a search with `videoCount` videos and a comment page with
// `commentsPerPage` comments), and the OpenRouter chat API at
// /api/v1/chat/completions (every answer the content "{}", or the ANSI text).
// When well-behaved it is thus a complete, if dull, live source and model.
// It counts the requests open at any moment (a stalled one until its client
// has gone), and every good answer may wait first (`sourceDelay`,
// `modelDelay`), as a slow real service would; refusals come at once.
//
// One `Hostility` is set per server, and `targets` picks which requests it
// applies to (all by default); the others are answered well. Modes:
//   none            answers well.
//   hugeBody        a 200 whose body is `hugeBytes` of JSON-looking padding,
//                   its length stated unless `statedLength` is false (then
//                   chunked).
//   endlessStream   a 200 event stream of data lines that never ends, until
//                   the client goes away or the server stops.
//   hang            never answers; the request is held until the server
//                   stops.
//   stall           a 200 whose body never comes: a blank every 20 ms until
//                   the client goes away or the server stops, so the server
//                   sees when a call it holds is given up.
//   rateLimit       `limitStatus` (429 or 503) with "Retry-After:
//                   {retryAfter}" (left out when empty) to the first
//                   `limitedAnswers` targeted requests, then answers well.
//   sessionEnds     after `sessionCalls` requests carrying the current
//                   session id, that session is over: every request carrying
//                   it gets 404 until an initialize without an id starts a
//                   new session (with a new id).
//   ansiText        video titles, comment texts and model answers carry
//                   terminal escape sequences (colour, window title, screen
//                   clearing) and BEL characters: see ansiSample.
//   negativeCounts  video statistics are negative ("-300000万", -5) or
//                   absurd (1e30).
//   rpcError        a JSON-RPC error answer whose message is `errorMessage`,
//                   followed, with `echoAuthorization`, by the request's
//                   Authorization value as the server received it.
//   refuseCredentials
//                   401 with {"error":{"message":"Invalid credentials: …"}}
//                   repeating the request's Authorization value, as some
//                   gateways do.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zindra::testing {

enum class Hostility {
  none,
  hugeBody,
  endlessStream,
  hang,
  stall,
  rateLimit,
  sessionEnds,
  ansiText,
  negativeCounts,
  rpcError,
  refuseCredentials,
};

// What the server saw of one request.
struct HostileRequest {
  std::string path;
  std::string mcpMethod;    // MCP requests: "initialize", "tools/call", …
  std::string toolName;     // tools/call only
  std::string keyword;      // tools/call only: the arguments' "keyword", if any
  std::string modelSystem;  // model requests: the system message's text
  std::optional<std::string> sessionId;
  std::optional<std::string> authorization;
  int openOnArrival = 0;  // requests open when it came, itself included
  bool isModel() const { return path == "/api/v1/chat/completions"; }
};

// Texts with escape sequences and BEL, as ansiText sends them.
extern const char* const ansiSample;

struct HostileOptions {
  Hostility mode = Hostility::none;
  // Which requests the mode applies to; none: all.
  std::function<bool(const HostileRequest&)> targets = nullptr;
  std::size_t hugeBytes = std::size_t{100} << 20;
  bool statedLength = true;
  int limitStatus = 429;
  std::string retryAfter = "1";
  int limitedAnswers = 1;
  int sessionCalls = 2;
  int videoCount = 3;
  int commentsPerPage = 3;
  std::string errorMessage = "upstream request aborted";
  bool echoAuthorization = false;
  // Pages of comments per video: "has_more" holds until the last.
  int commentPages = 1;
  // How long each good answer of the MCP side, and of the model, waits.
  std::chrono::milliseconds sourceDelay{0};
  std::chrono::milliseconds modelDelay{0};
  // The model's answer to a system and a user text; none: "{}".
  std::function<std::string(const std::string& system, const std::string& user)> modelAnswer = nullptr;
};

// Request filters for `targets`.
std::function<bool(const HostileRequest&)> mcpMethodIs(std::string method);
std::function<bool(const HostileRequest&)> toolIs(std::string name);
// Model requests whose system message contains `marker` (an empty marker:
// every model request).
std::function<bool(const HostileRequest&)> modelAsked(std::string marker = "");

class HostileServer {
 public:
  explicit HostileServer(HostileOptions options);
  ~HostileServer();
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:{port}" and the path.
  std::string url(const std::string& path = "/mcp") const;
  // The OpenRouter-style base to point ZINDRA_OPENROUTER_BASE at.
  std::string modelBase() const { return url(""); }
  std::vector<HostileRequest> requests() const;
  // Blocks until a request matching `wanted` has arrived or `limit` passes;
  // true when one has.
  bool waitFor(const std::function<bool(const HostileRequest&)>& wanted, std::chrono::milliseconds limit) const;
  int openRequests() const;
  int peakOpenRequests() const;
  // Blocks until the number of open requests satisfies `wanted` or `limit`
  // passes; true when it does.
  bool waitForOpen(const std::function<bool(int open)>& wanted, std::chrono::milliseconds limit) const;

 private:
  void handle(const httplib::Request& request, httplib::Response& response);
  void answerWell(const HostileRequest& seen, const std::string& body, httplib::Response& response);
  void misbehave(const HostileRequest& seen, const std::string& body, httplib::Response& response);
  void closed();

  HostileOptions options_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<HostileRequest> requests_;
  std::atomic<bool> stopping_{false};
  int limitedSoFar_ = 0;
  int session_ = 1;
  int sessionUses_ = 0;
  int open_ = 0;
  int peakOpen_ = 0;
};

}  // namespace zindra::testing
