/*
 * Answers MCP and chat requests on a loopback port, either properly or in the one broken way its
 * options name. Each request enters through handle, which records it, counts it as open and passes
 * it to misbehave or answerWell; misbehave falls through to answerWell when its mode lets a
 * request pass. The counters, session state and request list are shared by the pool's threads
 * under mutex_, and arrived_ wakes both waiting tests and held handlers. The destructor must raise
 * stopping_ and notify before it stops the server, because held handlers end on that flag alone.
 */
#include "support/hostile_server.h"

#include <algorithm>
#include <csignal>

#include "core/json.h"
#include "support/scripted_mcp_server.h"

namespace zindra::testing {

// A C++ \x escape takes in every hex digit that follows it, so each one here is followed by a
// character that is not a hex digit; keep that when editing the text.
const char* const ansiSample =
    "\x1b[31mred\x1b[0m \x1b]0;owned title\x07 bell\x07 \x1b[2J\x1b[Hcleared";

// The name is moved into the closure, so the filter may outlive the caller's string. Model
// requests leave mcpMethod empty and so match no real method name.
std::function<bool(const HostileRequest&)> mcpMethodIs(std::string method) {
  return [method = std::move(method)](const HostileRequest& request) { return request.mcpMethod == method; };
}

std::function<bool(const HostileRequest&)> toolIs(std::string name) {
  return [name = std::move(name)](const HostileRequest& request) { return request.toolName == name; };
}

std::function<bool(const HostileRequest&)> modelAsked(std::string marker) {
  return [marker = std::move(marker)](const HostileRequest& request) {
    // Searching for an empty marker succeeds at position 0, which is how the default marker
    // matches every model request.
    return request.isModel() && request.modelSystem.find(marker) != std::string::npos;
  };
}

namespace {

constexpr std::size_t chunkBytes = 64 * 1024;

// The index makes each video distinct: index 2 gives id "v2", 120002 plays, 3002 likes and 42
// comments.
Json videoItem(int index, Hostility mode) {
  const bool ansi = mode == Hostility::ansiText;
  const bool negative = mode == Hostility::negativeCounts;
  // The negative mode covers three different shapes: a text with a unit, a plain negative number,
  // and a number too large for a 64-bit integer.
  Json stats = {{"play_count", negative ? Json("-300000万") : Json(120000 + index)},
                {"digg_count", negative ? Json(-5) : Json(3000 + index)},
                {"comment_count", negative ? Json(1e30) : Json(40 + index)},
                {"share_count", 7}};
  // Appended rather than joined with +: GCC 12 at -O2 misreads "v" + number
  // as an overlapping copy and warns.
  const std::string number = std::to_string(index);
  return {{"aweme_id", std::string("v").append(number)},
          {"desc", ansi ? std::string(ansiSample) : std::string("air fryer review ").append(number)},
          {"author", {{"unique_id", std::string("maker").append(number)}}},
          {"statistics", stats},
          {"create_time", 1700000000 + index}};
}

Json commentItem(const std::string& videoId, int index, Hostility mode) {
  return {{"cid", videoId + "-c" + std::to_string(index)},
          {"text", mode == Hostility::ansiText ? std::string(ansiSample) : "Postage to Sabah berapa? " + std::to_string(index)},
          {"digg_count", 2}};
}

// Any tool other than the search is answered with a page of comments, whatever its name.
McpReply toolAnswer(const Json& message, const std::string& tool, const HostileOptions& options, Hostility mode) {
  Json payload;
  if (tool == "fetch_search_video") {
    Json videos = Json::array();
    for (int i = 0; i < options.videoCount; ++i) videos.push_back(videoItem(i, mode));
    payload = {{"data", {{"aweme_list", videos}}}};
  } else {
    const Json& arguments = memberOrNull(memberOrNull(message, "params"), "arguments");
    const std::string videoId = textOr(arguments, "aweme_id");
    // The cursor is a page number, not an offset. With 3 comments a page and 2 pages, cursor 1
    // yields comments 3 to 5, then has_more 0 and cursor 0. Numbering runs on across pages, so
    // comment ids do not repeat within a video.
    const int page = static_cast<int>(numberOr(arguments, "cursor"));
    Json comments = Json::array();
    for (int i = 0; i < options.commentsPerPage; ++i) {
      comments.push_back(commentItem(videoId, page * options.commentsPerPage + i, mode));
    }
    const bool more = page + 1 < options.commentPages;
    payload = {{"data", {{"comments", comments}, {"has_more", more ? 1 : 0}, {"cursor", more ? page + 1 : 0}}}};
  }
  // The payload travels as JSON text inside the tool result, so a client has to parse twice.
  return rpcResult(message, textContent(compactJson(payload)));
}

}  // namespace

HostileServer::HostileServer(HostileOptions options) : options_(std::move(options)) {
  // With sessions that end, every initialize starts a new one, the first "session-1".
  if (options_.mode == Hostility::sessionEnds) session_ = 0;
  // Writing to a client that has gone away must fail the write, not end the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  // Enough threads for every call a run may hold open at once, and more.
  server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // One handler takes every path; handle tells the two protocols apart by the path.
  auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
  server_.Post(".*", handler);
  server_.Get(".*", handler);
  // Binding comes before the thread starts, so port_ is fixed by the time listening begins. The
  // constructor then waits until the server runs, so url() can be used as soon as it returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HostileServer::~HostileServer() {
  {
    // The flag is atomic, yet it is set under the mutex: otherwise a handler that had just tested
    // it but was not yet asleep could miss the notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Wakes handlers held by hang, stall or a delay. Without it, a hung request would keep its pool
  // thread waiting and the join below would not return.
  arrived_.notify_all();
  server_.stop();
  thread_.join();
}

std::string HostileServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HostileRequest> HostileServer::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, since handlers may append while the caller reads.
  return requests_;
}

int HostileServer::openRequests() const {
  std::lock_guard lock(mutex_);
  return open_;
}

int HostileServer::peakOpenRequests() const {
  std::lock_guard lock(mutex_);
  return peakOpen_;
}

bool HostileServer::waitForOpen(const std::function<bool(int open)>& wanted, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // `wanted` runs with mutex_ held, so it must not call this server's own methods that lock it.
  // The count is tested before any waiting, and once more when the limit passes.
  return arrived_.wait_for(lock, limit, [&] { return wanted(open_); });
}

void HostileServer::closed() {
  {
    std::lock_guard lock(mutex_);
    --open_;
  }
  arrived_.notify_all();
}

bool HostileServer::waitFor(const std::function<bool(const HostileRequest&)>& wanted,
                            std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // Searches all requests recorded so far, so one that came before the call counts at once. A
  // server that is stopping ends the wait early with false.
  return arrived_.wait_for(lock, limit, [&] {
    return stopping_.load() || std::any_of(requests_.begin(), requests_.end(), wanted);
  }) && !stopping_.load();
}

void HostileServer::handle(const httplib::Request& request, httplib::Response& response) {
  HostileRequest seen;
  seen.path = request.path;
  Json message;
  try {
    // A body that is not JSON, such as the empty one of a GET, leaves message null; the request is
    // still recorded.
    message = Json::parse(request.body);
  } catch (const Json::exception&) {
  }
  if (seen.isModel()) {
    const Json& messages = memberOrNull(message, "messages");
    if (messages.is_array() && !messages.empty()) seen.modelSystem = textOr(messages[0], "content");
  } else {
    seen.mcpMethod = textOr(message, "method");
    if (seen.mcpMethod == "tools/call") {
      const Json& params = memberOrNull(message, "params");
      seen.toolName = textOr(params, "name");
      seen.keyword = textOr(memberOrNull(params, "arguments"), "keyword");
    }
  }
  if (request.has_header("Mcp-Session-Id")) seen.sessionId = request.get_header_value("Mcp-Session-Id");
  if (request.has_header("Authorization")) seen.authorization = request.get_header_value("Authorization");
  {
    std::lock_guard lock(mutex_);
    // Counting and recording share one lock, so the numbers agree: with two requests open, a third
    // gets openOnArrival 3 and raises the peak to at least 3.
    peakOpen_ = std::max(peakOpen_, ++open_);
    seen.openOnArrival = open_;
    requests_.push_back(seen);
  }
  arrived_.notify_all();

  const bool targeted = !options_.targets || options_.targets(seen);
  // ansiText and negativeCounts change the content of good answers, not their form, so they are
  // left to answerWell.
  const bool misbehaving = targeted && options_.mode != Hostility::none && options_.mode != Hostility::ansiText &&
                           options_.mode != Hostility::negativeCounts;
  if (misbehaving && options_.mode == Hostility::stall) {
    // Open until the last blank could not be sent.
    response.set_chunked_content_provider(
        seen.isModel() ? "application/json" : "text/event-stream",
        [this](std::size_t, httplib::DataSink& sink) {
          // The wait lets go of the mutex while asleep, and the explicit unlock comes before the
          // write so that a slow client cannot block the other handlers.
          std::unique_lock lock(mutex_);
          arrived_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping_.load(); });
          lock.unlock();
          // Returning false ends the response: on stopping, or when the write fails because the
          // client has gone.
          return !stopping_.load() && sink.write(" ", 1);
        },
        [this](bool) { closed(); });
    return;
  }
  if (misbehaving) {
    misbehave(seen, request.body, response);
  } else {
    answerWell(seen, request.body, response);
  }
  // The count drops when the handler is done, before httplib sends the body; streamed bodies other
  // than stall are thus not counted while they flow.
  closed();
}

// A case that returns has written its own response; one that breaks lets the request through to
// answerWell at the end.
void HostileServer::misbehave(const HostileRequest& seen, const std::string& body, httplib::Response& response) {
  switch (options_.mode) {
    case Hostility::hugeBody: {
      const std::size_t total = options_.hugeBytes;
      auto fill = [total](std::size_t offset, httplib::DataSink& sink) {
        static const std::string padding = "{\"pad\":\"" + std::string(chunkBytes, 'x');
        // The last piece is cut to fit. A piece is 8 + 65536 = 65544 bytes, so the default
        // 104857600 bytes take 1599 whole pieces and one of 52744.
        const std::size_t length = std::min(padding.size(), total - offset);
        return sink.write(padding.data(), length);
      };
      if (options_.statedLength) {
        response.set_content_provider(total, "application/json",
                                      [fill](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                        return fill(offset, sink);
                                      });
      } else {
        response.set_chunked_content_provider("application/json", [fill, total](std::size_t offset,
                                                                                 httplib::DataSink& sink) {
          // With no stated length, done() is what ends the body; without this test fill would go
          // on writing zero bytes.
          if (offset >= total) {
            sink.done();
            return true;
          }
          return fill(offset, sink);
        });
      }
      return;
    }
    case Hostility::endlessStream: {
      // Each event ends in a blank line, so it is complete, and carries a method but no id: a
      // notification, which never answers the client's request.
      static const std::string event = "event: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"ping\"," +
                                       std::string("\"params\":{\"pad\":\"") + std::string(4000, 'y') + "\"}}\n\n";
      response.set_chunked_content_provider("text/event-stream", [this](std::size_t, httplib::DataSink& sink) {
        return !stopping_.load() && sink.write(event.data(), event.size());
      });
      return;
    }
    case Hostility::hang: {
      std::unique_lock lock(mutex_);
      // Occupies one pool thread until the destructor; the 503 is set only then.
      arrived_.wait(lock, [this] { return stopping_.load(); });
      response.status = 503;
      return;
    }
    case Hostility::rateLimit: {
      bool limit = false;
      {
        std::lock_guard lock(mutex_);
        // Test and increment share one lock, so simultaneous requests cannot be refused more often
        // than allowed. With limitedAnswers 1, the first is refused and the second finds 1 < 1
        // false and is answered well.
        limit = limitedSoFar_ < options_.limitedAnswers;
        if (limit) ++limitedSoFar_;
      }
      if (!limit) break;
      response.status = options_.limitStatus;
      if (!options_.retryAfter.empty()) response.set_header("Retry-After", options_.retryAfter);
      response.set_content(R"({"error":{"message":"Too many requests, slow down"}})", "application/json");
      return;
    }
    case Hostility::sessionEnds: {
      bool ended = false;
      {
        std::lock_guard lock(mutex_);
        if (seen.sessionId) {
          // With sessionCalls 2, two requests carrying "session-1" pass and the third gets 404.
          // After a new initialize the old id still fails, as it no longer matches "session-2".
          // Refused requests are not counted as uses.
          ended = *seen.sessionId != "session-" + std::to_string(session_) || sessionUses_ >= options_.sessionCalls;
          if (!ended) ++sessionUses_;
        } else if (seen.mcpMethod == "initialize") {
          // Must happen before answerWell, which puts the current number into the Mcp-Session-Id
          // header.
          ++session_;
          sessionUses_ = 0;
        }
      }
      if (!ended) break;
      response.status = 404;
      response.set_content(R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"Session not found"}})",
                           "application/json");
      return;
    }
    case Hostility::rpcError: {
      Json message;
      try {
        message = Json::parse(body);
      } catch (const Json::exception&) {
      }
      std::string text = options_.errorMessage;
      if (options_.echoAuthorization) text += " " + seen.authorization.value_or("");
      const McpReply reply = rpcError(message, text);
      response.status = reply.status;
      response.set_content(reply.body, reply.contentType);
      return;
    }
    case Hostility::refuseCredentials: {
      response.status = 401;
      response.set_content(compactJson(Json{{"error", {{"message", "Invalid credentials: " +
                                                                       seen.authorization.value_or("")}}}}),
                           "application/json");
      return;
    }
    // stall is dealt with in handle, and the modes that answer in good form are not sent here.
    default:
      break;
  }
  answerWell(seen, body, response);
}

void HostileServer::answerWell(const HostileRequest& seen, const std::string& body, httplib::Response& response) {
  const std::chrono::milliseconds delay = seen.isModel() ? options_.modelDelay : options_.sourceDelay;
  if (delay.count() > 0) {
    std::unique_lock lock(mutex_);
    // The mutex is free during the delay, so delayed answers can overlap, and stopping cuts the
    // wait short.
    arrived_.wait_for(lock, delay, [this] { return stopping_.load(); });
  }
  Json message;
  try {
    message = Json::parse(body);
  } catch (const Json::exception&) {
  }
  if (seen.isModel()) {
    std::string content =
        options_.mode == Hostility::ansiText ? compactJson(Json{{"verdict", ansiSample}}) : std::string("{}");
    const Json& messages = memberOrNull(message, "messages");
    // The callback is used only for exactly one system and one user message; otherwise the default
    // content stands.
    if (options_.modelAnswer && messages.is_array() && messages.size() == 2) {
      content = options_.modelAnswer(textOr(messages[0], "content"), textOr(messages[1], "content"));
    }
    Json answer = {{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}};
    response.set_content(compactJson(answer), "application/json");
    return;
  }
  McpReply reply;
  if (seen.mcpMethod == "initialize") {
    reply = rpcResult(message, {{"protocolVersion", "2024-11-05"}, {"capabilities", Json::object()}});
    // session_ is read under the lock because sessionEnds may change it on another thread.
    std::lock_guard lock(mutex_);
    reply.headers.emplace_back("Mcp-Session-Id", "session-" + std::to_string(session_));
  } else if (seen.mcpMethod.starts_with("notifications/")) {
    // A notification expects no JSON-RPC answer, so it gets 202 and an empty body.
    reply = {202, "", "text/plain"};
  } else if (seen.mcpMethod == "tools/list") {
    reply = rpcResult(message, {{"tools", tikhubLikeTools()}});
  } else if (seen.mcpMethod == "tools/call") {
    reply = toolAnswer(message, seen.toolName, options_, options_.mode);
  } else {
    reply = rpcError(message, "Method not found");
  }
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  response.set_content(reply.body, reply.contentType);
}

}  // namespace zindra::testing
