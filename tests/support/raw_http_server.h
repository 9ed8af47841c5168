#pragma once
// A loopback server that answers every request with fixed bytes, for tests
// that need what a library server will not send (bytes above 126 in a header,
// a cut-short body, silence) or need the request exactly as it arrived.
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zindra::testing {

class RawHttpServer {
 public:
  // After each request head (and its Content-Length body) arrives, writes
  // `response`; then closes the connection, or, with `hold`, keeps it open
  // until the server stops. An empty response with `hold` never answers.
  explicit RawHttpServer(std::string response, bool hold = false);
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  int port() const { return port_; }
  std::string url(std::string_view path = "/") const;
  // Every request received so far, byte for byte.
  std::vector<std::string> requests() const;

 private:
  void serve();
  bool readRequest(int connection, std::string& request);

  std::string response_;
  bool hold_;
  int listener_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  std::vector<int> held_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace zindra::testing
