#include "app/loopback_server.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/content_policy.h"
#include "app/event_stream_hub.h"
#include "app/guarded_http_server.h"
#include "app/launch_token.h"
#include "app/request_gate.h"
#include "app/ui_assets.h"
#include "bridge/command_declarations.h"
#include "bridge/command_table.h"
#include "core/json.h"

namespace zindra {

namespace {

constexpr auto pingInterval = std::chrono::seconds(15);
// An archive of many saved runs is the largest body the UI sends.
constexpr std::size_t maxBodyBytes = 256u << 20;
constexpr char plainText[] = "text/plain; charset=utf-8";
// With its charset the type is not one the server library compresses: on
// loopback compression gains nothing, and brotli at its default quality took
// minutes over a history of tens of megabytes.
constexpr char jsonReply[] = "application/json; charset=utf-8";

std::optional<std::string> headerOf(const httplib::Request& request, const char* name) {
  if (!request.has_header(name)) return std::nullopt;
  return request.get_header_value(name);
}

RequestFacts factsOf(const httplib::Request& request) {
  RequestFacts facts{request.method, headerOf(request, "Host"), headerOf(request, "Origin"),
                     headerOf(request, "Content-Type"), std::nullopt, {}};
  if (request.has_param("token")) facts.tokenParameter = request.get_param_value("token");
  for (std::size_t i = 0; i < request.get_header_value_count("Cookie"); ++i) {
    facts.cookieHeaders.push_back(request.get_header_value("Cookie", i));
  }
  return facts;
}

}  // namespace

struct LoopbackServer::State {
  explicit State(int requestedPort);

  void route();
  void serveCommand(const httplib::Request& request, httplib::Response& response);
  void serveEvents(httplib::Response& response);
  static void serveUi(const httplib::Request& request, httplib::Response& response);

  // Declared first, gone last: the dispatcher's workers publish into it.
  EventStreamHub events;
  std::string token = newLaunchToken();
  GuardedHttpServer http;
  int port = -1;
  std::unique_ptr<RequestGate> gate;
  std::atomic<int> commandsRunning{0};
  std::atomic<bool> stopping{false};
  std::unique_ptr<Dispatcher> dispatcher;
  std::thread listener;
};

LoopbackServer::State::State(int requestedPort) {
  // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which
  // would let a second server share this port and its requests.
  http.set_socket_options([](socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    fcntl(socket, F_SETFD, FD_CLOEXEC);
  });
  port = http.bindLoopback(requestedPort);
  if (port <= 0) throw std::runtime_error("端口 " + std::to_string(requestedPort) + " 用不了（可能已被占用）。");
  gate = std::make_unique<RequestGate>(port, token);

  dispatcher = std::make_unique<Dispatcher>(commandTable(FrontDoor{
      // Saving a brief is the browser's download here.
      .writesFiles = false,
      .engineEvents = [this](const std::string& name, const Json& payload) { events.publish(name, payload); },
      // The UI's start-up call, which the window shell uses to know the page
      // is up; here it only has to succeed.
      .own = {{commands::uiReady.name,
               answeringCommandOf(commands::uiReady, [](const NoArguments&, ReplyFn reply) { reply(Json()); })}},
  }));
  route();
}

void LoopbackServer::State::route() {
  http.set_payload_max_length(maxBodyBytes);
  // Short, so that stopping does not wait long for idle browser connections.
  http.set_keep_alive_timeout(1);
  http.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                            {"Referrer-Policy", "no-referrer"},
                            {"Cache-Control", "no-store"}});

  http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    RequestFacts facts = factsOf(request);
    if (std::optional<Refusal> refusal = gate->check(facts)) {
      response.status = refusal->status;
      response.set_content(refusal->text, plainText);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (facts.tokenParameter) response.set_header("Set-Cookie", gate->tokenCookie());
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    response.status = 500;
    response.set_content("本机的 Zindra 出错了。", plainText);
  });

  http.Post(R"(/api/cmd/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
    serveCommand(request, response);
  });
  http.Get("/api/events", [this](const httplib::Request&, httplib::Response& response) { serveEvents(response); });
  http.Get(R"(/api/.*)", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content("没有这个接口。", plainText);
  });
  http.Get(R"(/.*)", serveUi);
}

void LoopbackServer::State::serveCommand(const httplib::Request& request, httplib::Response& response) {
  std::string name = request.matches[1];
  // Counted before the check, so that stop() either sees this command or
  // this command sees stop().
  ++commandsRunning;
  if (stopping) {
    --commandsRunning;
    response.status = 503;
    response.set_content("Zindra 正在退出。", plainText);
    return;
  }
  CommandOutcome outcome = dispatcher->callWithArgumentText(name, request.body);
  --commandsRunning;
  response.set_content(compactJson(replyEnvelope(outcome)), jsonReply);
}

void LoopbackServer::State::serveEvents(httplib::Response& response) {
  EventStreamHub::Subscription subscription = events.subscribe();
  auto greeted = std::make_shared<bool>(false);
  // Exactly "text/event-stream": the library compresses other text types,
  // and a compressor holds frames back until it has a block.
  response.set_chunked_content_provider(
      "text/event-stream",
      [this, subscription, greeted](std::size_t, httplib::DataSink& sink) {
        std::string chunk;
        if (!*greeted) {
          // Tells the reader the stream is live before any event exists.
          *greeted = true;
          chunk = ": connected\n\n";
        } else {
          std::optional<std::string> frames = events.next(subscription, pingInterval);
          if (!frames) {
            sink.done();
            return true;
          }
          chunk = frames->empty() ? ": ping\n\n" : *frames;
        }
        return sink.write(chunk.data(), chunk.size());
      },
      [this, subscription](bool) { events.unsubscribe(subscription); });
}

void LoopbackServer::State::serveUi(const httplib::Request& request, httplib::Response& response) {
  const UiAsset& asset = resolveUiAsset(request.path);
  response.set_header("Content-Security-Policy", contentSecurityPolicy);
  response.set_header("Vary", "Accept-Encoding");
  // The files are carried Brotli-compressed: a browser that takes Brotli
  // gets those bytes as they are. Given a body, the library would compress
  // every text file again at its slowest setting (app.js: 190 ms a load);
  // it leaves a reply from a sized content provider as it is.
  const bool asCarried = acceptsBrotli(request.get_header_value("Accept-Encoding"));
  const std::string_view bytes = asCarried ? asset.brotli : std::string_view(uiAssetBytes(asset));
  if (asCarried) response.set_header("Content-Encoding", "br");
  response.set_content_provider(bytes.size(), std::string(asset.contentType),
                                [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                  return sink.write(bytes.data() + offset, length);
                                });
}

LoopbackServer::LoopbackServer(int port) : state_(std::make_unique<State>(port)) {}

LoopbackServer::~LoopbackServer() {
  stop();
  if (state_->listener.joinable()) state_->listener.join();
}

int LoopbackServer::port() const { return state_->port; }

std::string LoopbackServer::address() const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + "/?token=" + state_->token;
}

void LoopbackServer::start() {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  state_->listener = std::thread([this, ended] {
    state_->http.listen_after_bind();
    *ended = true;
  });
  // A stop() that came before the loop ran would be lost, and the loop would
  // then run for ever.
  while (!state_->http.is_running() && !*ended) std::this_thread::yield();
}

void LoopbackServer::stop() {
  // The library's stop() may not be called twice.
  if (state_->stopping.exchange(true)) return;
  state_->http.stop();
  state_->events.close();
}

bool LoopbackServer::commandsRunning() const { return state_->commandsRunning > 0; }

}  // namespace zindra
