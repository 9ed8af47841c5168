#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/errors.h"
#include "host/curl_http_client.h"
#include "host/http_fetch.h"
#include "support/raw_http_server.h"

namespace zindra {
namespace {

using namespace std::chrono_literals;
using testing::RawHttpServer;

// An httplib server on a free loopback port, stopped at the end of the test.
class LoopbackServer {
 public:
  // Public so that a test can add its own routes, which it does before start() puts the server to
  // work on another thread.
  httplib::Server server;

  // Binding on the calling thread settles port_ before the listener starts. The wait then lets
  // start() return only once the server runs, so a stop() in the destructor finds a running server
  // and join() can end.
  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
  }
  // A server that was never started has no thread to join. Otherwise stop() has to come first: it
  // makes listen_after_bind() return, and the thread uses this object until then.
  ~LoopbackServer() {
    if (thread_.joinable()) {
      server.stop();
      thread_.join();
    }
  }
  // Holds the real port only after start(); the path must bring its own leading slash.
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int port_ = 0;
  std::thread thread_;
};

HttpRequest get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

// Only HttpError becomes text; an exception of another kind leaves this function and fails the
// test. A fetch that succeeds gives "(no error)", which matches no expected message.
std::string errorText(const HttpRequest& request) {
  try {
    CurlHttpClient().fetch(request, nullptr);
  } catch (const HttpError& error) {
    return error.what();
  }
  return "(no error)";
}

// The head of the request as received, the body cut off.
std::string requestHead(const RawHttpServer& server) {
  auto requests = server.requests();
  // Any count but one gives a text such as "(0 requests)", so a lost or repeated request is named
  // in the failure message.
  if (requests.size() != 1) return "(" + std::to_string(requests.size()) + " requests)";
  // The 2 keeps the line break after the last header, so a search for "\r\nName: value\r\n" also
  // finds a header that stands last.
  return requests[0].substr(0, requests[0].find("\r\n\r\n") + 2);
}

// The port stays 0 in the address, so bind() lets the system choose a free one and getsockname()
// reads it back. Closing the socket leaves nothing listening there, and a connection to it is
// refused.
int unusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  // The port is stored in network byte order and is turned into the host's order for use in a URL.
  return ntohs(address.sin_port);
}

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

TEST(HttpClient, AnyStatusIsAResultWithItsBody) {
  LoopbackServer loopback;
  loopback.server.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("{\"error\":\"boom\"}", "application/json");
  });
  loopback.start();

  // A 500 comes back as a response like any other; an HttpError here would fail the test.
  HttpResponse response = CurlHttpClient().fetch(get(loopback.url("/fail")), nullptr);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "{\"error\":\"boom\"}");
}

TEST(HttpClient, AnswerHeadersAreLowerCasedGroupedAndVisibleAsciiOnly) {
  RawHttpServer server(
      "HTTP/1.1 200 OK\r\n"
      "Set-Cookie: a=1\r\n"
      "Mcp-Session-Id: S-42\r\n"
      "X-Note: caf\xC3\xA9\r\n"
      "Set-Cookie: b=2\r\n"
      "Content-Length: 2\r\n"
      "\r\nok");

  HttpResponse response = CurlHttpClient().fetch(get(server.url()), nullptr);
  // The comparison is order-sensitive. The second Set-Cookie moves up beside the first although
  // Mcp-Session-Id stood between them, and X-Note keeps its name while its whole value, not just
  // the two bytes of the accented letter, becomes empty.
  HeaderList expected = {
      {"set-cookie", "a=1"}, {"set-cookie", "b=2"}, {"mcp-session-id", "S-42"}, {"x-note", ""}, {"content-length", "2"}};
  EXPECT_EQ(response.headers, expected);
  EXPECT_EQ(response.body, "ok");
}

TEST(HttpClient, BodyIsDecodedByTheContentTypeCharset) {
  LoopbackServer loopback;
  auto route = [&](const std::string& path, std::string body, std::string type) {
    // The handler runs after route() has returned, so it holds its own copies of body and type.
    loopback.server.Get(path, [body, type](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, type.c_str());
    });
  };
  route("/latin1", "\x80 caf\xE9", "text/plain; charset=iso-8859-1");
  route("/plain", "\xE4\xB8\xAD\xFF", "application/json");
  // The charset is quoted and in mixed case. In Shift_JIS the bytes 82 A0 are the hiragana U+3042,
  // which is E3 81 82 in UTF-8.
  route("/sjis", "\x82\xA0", "text/plain; charset=\"Shift_JIS\"");
  loopback.start();

  struct Case {
    const char* path;
    const char* body;
  } cases[] = {
      {"/latin1", "\xE2\x82\xAC caf\xC3\xA9"},  // windows-1252: 0x80 is the euro sign
      {"/plain", "\xE4\xB8\xAD\xEF\xBF\xBD"},   // UTF-8 with the bad byte replaced
      {"/sjis", "\xE3\x81\x82"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CurlHttpClient().fetch(get(loopback.url(c.path)), nullptr).body, c.body) << c.path;
  }
}

TEST(HttpClient, FollowsUpToTenRedirectsAndKeepsOnlyTheFinalAnswer) {
  LoopbackServer loopback;
  // /hop/N takes exactly N redirects to reach the end: /hop/10 uses up the limit and succeeds,
  // /hop/11 needs one more and fails.
  loopback.server.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    int left = std::stoi(req.matches[1]);
    if (left == 0) {
      res.status = 201;
      res.set_header("X-End", "yes");
      res.set_content("end", "text/plain");
    } else {
      // Each redirect carries a header of its own, so headers kept from a hop would show up in the
      // final response.
      res.set_header("X-Hop", std::to_string(left));
      res.set_redirect("/hop/" + std::to_string(left - 1), 302);
    }
  });
  loopback.start();

  HttpResponse response = CurlHttpClient().fetch(get(loopback.url("/hop/10")), nullptr);
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, "end");
  for (const auto& [name, value] : response.headers) {
    EXPECT_TRUE(name != "x-hop" && name != "location") << name;
  }
  EXPECT_NE(std::find(response.headers.begin(), response.headers.end(), std::pair<std::string, std::string>{"x-end", "yes"}),
            response.headers.end());

  // Only the start of the message is compared, up to "/hop/", which leaves open which hop's
  // address the error names.
  std::string error = errorText(get(loopback.url("/hop/11")));
  EXPECT_TRUE(error.starts_with("跟随重定向时出错（error following redirect for url (" + loopback.url("/hop/"))) << error;
}

TEST(HttpClient, FailuresNameTheirKindAndTheAddress) {
  RawHttpServer silent("", /*hold=*/true);
  // This server and the next promise 100 bytes and send the 7 of "partial". One then holds the
  // connection until the timeout, the other does not; both count as body errors because the head
  // has already arrived.
  RawHttpServer stalledBody("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", /*hold=*/true);
  RawHttpServer cutBody("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
  RawHttpServer noAnswer("");
  // Built from silent's address, so silent has to exist first. The expected error names the
  // address redirected to, not the one requested.
  RawHttpServer redirectToSilent("HTTP/1.1 302 Found\r\nLocation: " + silent.url("/after") +
                                 "\r\nContent-Length: 0\r\n\r\n");
  // The URL made from this port has no path, yet the expected error shows it with "/" added.
  int closedPort = unusedPort();

  struct Case {
    std::string url;
    std::string error;
  } cases[] = {
      {silent.url("/slow"), httpFailureText("error sending request", silent.url("/slow"))},
      // A redirect's head is not the answer's head: still no answer.
      {redirectToSilent.url("/x"), httpFailureText("error sending request", silent.url("/after"))},
      {noAnswer.url("/x"), httpFailureText("error sending request", noAnswer.url("/x"))},
      {"http://127.0.0.1:" + std::to_string(closedPort),
       httpFailureText("error sending request", "http://127.0.0.1:" + std::to_string(closedPort) + "/")},
      {stalledBody.url("/body"), httpFailureText("request or response body error", stalledBody.url("/body"))},
      {cutBody.url("/body"), httpFailureText("request or response body error", cutBody.url("/body"))},
  };
  for (const auto& c : cases) {
    HttpRequest request = get(c.url);
    // Bounds the servers that hold the connection without finishing an answer.
    request.timeout = 300ms;
    EXPECT_EQ(errorText(request), c.error);
  }
}

TEST(HttpClient, RequestsThatCannotBeBuiltFailBeforeAnythingIsSent) {
  RawHttpServer server(kOk);
  // A bad method or an unreadable address is reported without an address; a bad header is reported
  // with it. One bad header fails the request even when a good one precedes it, and the NUL case
  // gives its length because a plain literal would end at the NUL.
  struct Case {
    std::string url;
    std::string method;
    HeaderList headers;
    std::string error;
  } cases[] = {
      {server.url(), "GE T", {}, httpFailureText("invalid HTTP method")},
      {server.url(), "", {}, httpFailureText("invalid HTTP method")},
      {server.url(), "GET\r\nX: y", {}, httpFailureText("invalid HTTP method")},
      {"not an address", "GET", {}, httpFailureText("builder error")},
      {server.url(), "GET", {{"X-Ok", "1"}, {"X-Bad", "a\r\nInjected: 1"}}, httpFailureText("builder error", server.url())},
      {server.url(), "GET", {{"X-Nul", std::string("a\0b", 3)}}, httpFailureText("builder error", server.url())},
      {server.url(), "GET", {{"Bad Name", "1"}}, httpFailureText("builder error", server.url())},
      {server.url(), "GET", {{"", "1"}}, httpFailureText("builder error", server.url())},
  };
  for (const auto& c : cases) {
    HttpRequest request = get(c.url);
    request.method = c.method;
    request.headers = c.headers;
    EXPECT_EQ(errorText(request), c.error) << c.url << " " << c.method;
  }
  // The cases share this server, so one check after the loop covers them all.
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, MethodIsSentExactlyAsGiven) {
  for (std::string method : {"PURGEX", "get", "DELETE", "OPTIONS", "HEAD"}) {
    // A fresh server for each method, since requestHead() expects exactly one request. For HEAD
    // the announced two bytes are not a body to wait for, and only the status is checked.
    RawHttpServer server(kOk);
    HttpRequest request = get(server.url("/item"));
    request.method = method;
    HttpResponse response = CurlHttpClient().fetch(request, nullptr);
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(requestHead(server).starts_with(method + " /item HTTP/1.1\r\n")) << requestHead(server);
  }
}

TEST(HttpClient, SendsHeadersInOrderWithDefaultsAndTheBodyWithItsLength) {
  RawHttpServer server(kOk);
  HttpRequest request = get(server.url("/rpc"));
  request.method = "POST";
  // The repeated X-A must keep its place after X-B rather than join the first. X-Empty must still
  // go out, though libcurl drops a header given as a name and colon with no value.
  request.headers = {{"X-A", "1"}, {"X-B", "2"}, {"X-A", "3"}, {"X-Empty", ""}};
  // 2000 letters plus one character of three UTF-8 bytes make 2003, so the length counts bytes.
  // libcurl can add an Expect header of its own to larger POST bodies, which is checked below.
  request.body = std::string(2000, 'x') + "\xE4\xB8\xAD";
  CurlHttpClient().fetch(request, nullptr);

  std::string head = requestHead(server);
  EXPECT_NE(head.find("X-A: 1\r\nX-B: 2\r\nX-A: 3\r\nX-Empty:"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nUser-Agent: Zindra/0.1.0\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nAccept: */*\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Length: 2003\r\n"), std::string::npos) << head;
  // Nothing the caller did not ask for: no content type, no 100-continue.
  EXPECT_EQ(head.find("Content-Type"), std::string::npos) << head;
  EXPECT_EQ(head.find("Expect"), std::string::npos) << head;
  EXPECT_TRUE(server.requests().at(0).ends_with("\r\n\r\n" + *request.body));
}

TEST(HttpClient, CallersOwnUserAgentAndAcceptReplaceTheDefaults) {
  RawHttpServer server(kOk);
  HttpRequest request = get(server.url());
  // The names differ in case from the defaults and still replace them, and they are sent in the
  // caller's spelling.
  request.headers = {{"user-agent", "Probe/2"}, {"ACCEPT", "application/json"}};
  CurlHttpClient().fetch(request, nullptr);

  std::string head = requestHead(server);
  EXPECT_NE(head.find("\r\nuser-agent: Probe/2\r\nACCEPT: application/json\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Zindra/"), std::string::npos) << head;
  EXPECT_EQ(head.find("*/*"), std::string::npos) << head;
  EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;
}

TEST(HttpClient, FiredSignalAbortsTheTransfer) {
  RawHttpServer silent("", /*hold=*/true);
  HttpRequest request = get(silent.url());

  CancelToken token;
  // The delay gives fetch() time to be waiting on the silent server when the token fires from
  // another thread. The thread refers to token, so it is joined before the test ends.
  std::thread firer([&] {
    std::this_thread::sleep_for(100ms);
    token.fire();
  });
  EXPECT_THROW(CurlHttpClient().fetch(request, &token), AbortError);
  firer.join();

  // A token that has already fired sends nothing.
  RawHttpServer server(kOk);
  EXPECT_THROW(CurlHttpClient().fetch(get(server.url()), &token), AbortError);
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpFetch, ResultJsonHasStatusHeadersBodyInOrder) {
  RawHttpServer server("HTTP/1.1 404 Not Found\r\nX-Id: 7\r\nContent-Length: 4\r\n\r\nnope");
  // Comparing the dumped text fixes the member order too. Headers are a list of pairs, which keeps
  // their order and leaves room for repeated names.
  Json result = toJson(relayFetch(get(server.url()), nullptr));
  EXPECT_EQ(result.dump(),
            R"({"status":404,"headers":[["x-id","7"],["content-length","4"]],"body":"nope"})");
}

}  // namespace
}  // namespace zindra
