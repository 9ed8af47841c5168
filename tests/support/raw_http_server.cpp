/*
 * Serves loopback connections one after another on a background thread, keeping the bytes of each
 * request and answering with the same response. The constructor binds and listens before starting
 * the thread, so a client can connect as soon as it returns. For each connection serve calls
 * readRequest, then records, answers and closes or holds. The test's thread reads requests_
 * meanwhile, so mutex_ guards it. Both waits also poll stopPipe_, which is how the destructor ends
 * the thread.
 */
#include "support/raw_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zindra::testing {

namespace {

// The Content-Length of a request head, or 0.
std::size_t contentLength(const std::string& head) {
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // The leading line break ties the match to the start of a header line, so "X-Content-Length:"
  // does not count. The searched text is 17 characters, hence the offset below.
  std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::stoul(lower.substr(at + 17));
}

}  // namespace

RawHttpServer::RawHttpServer(std::string response, bool hold) : response_(std::move(response)), hold_(hold) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || pipe(stopPipe_) != 0) throw std::runtime_error("raw server: socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left 0, so the kernel picks a free one and getsockname reports which.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("raw server: bind");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// The join comes before the closes: the thread uses these descriptors and fills held_ without a
// lock.
RawHttpServer::~RawHttpServer() {
  (void)!write(stopPipe_[1], "x", 1);
  thread_.join();
  for (int fd : held_) close(fd);
  close(listener_);
  close(stopPipe_[0]);
  close(stopPipe_[1]);
}

std::string RawHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> RawHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Waits for `fd` to become readable; false once the server is stopping.
static bool awaitReadable(int fd, int stopFd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  while (poll(fds, 2, -1) < 0) {
  }
  return (fds[1].revents & POLLIN) == 0;
}

bool RawHttpServer::readRequest(int connection, std::string& request) {
  char buffer[4096];
  std::size_t headEnd = std::string::npos;
  while (true) {
    if (headEnd == std::string::npos) headEnd = request.find("\r\n\r\n");
    // With "GET / HTTP/1.1", "Content-Length: 5" and body "hello", headEnd is 33 and the request
    // is complete at 33 + 4 + 5 = 42 bytes.
    if (headEnd != std::string::npos && request.size() >= headEnd + 4 + contentLength(request.substr(0, headEnd + 2))) {
      return true;
    }
    if (!awaitReadable(connection, stopPipe_[0])) return false;
    ssize_t got = read(connection, buffer, sizeof buffer);
    if (got <= 0) return false;
    request.append(buffer, static_cast<std::size_t>(got));
  }
}

void RawHttpServer::serve() {
  while (awaitReadable(listener_, stopPipe_[0])) {
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::string request;
    bool complete = readRequest(connection, request);
    {
      std::lock_guard lock(mutex_);
      // Recorded before the answer goes out, so a client holding its answer finds its request
      // here. Requests cut short are kept too.
      if (!request.empty()) requests_.push_back(request);
    }
    if (complete && !response_.empty()) (void)!send(connection, response_.data(), response_.size(), MSG_NOSIGNAL);
    if (complete && hold_) {
      held_.push_back(connection);
    } else {
      close(connection);
    }
  }
}

}  // namespace zindra::testing
