#include "app/guarded_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

namespace zindra {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the server is stopping.
constexpr std::chrono::milliseconds stopCheck{100};
// Far beyond any head a browser sends, with all its cookies.
constexpr std::size_t longestHead = 64 * 1024;

// One thread per connection, started at once. A fixed pool would let a few
// clients that dawdle hold every thread while the page's own requests wait.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    try {
      std::thread([this, fn] {
        fn();
        finishOne();
      }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: served here, holding up the next accept
      // rather than leaking the connection.
      fn();
      finishOne();
    }
  }

  void shutdown() override {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  void finishOne() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) idle_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

std::string addressText(const sockaddr_storage& address, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  }
  return text;
}

}  // namespace

// One client connection as the library's request parser reads it. The head
// is gathered first, under its own deadline, into a buffer the parser then
// reads from; everything after it goes straight to the socket. Every wait is
// cut short when the server stops.
class GuardedHttpServer::Connection : public httplib::Stream {
 public:
  Connection(socket_t socket, const GuardedHttpServer& server) : socket_(socket), server_(server) {}

  // Waits up to `idle` for the next request to begin, and up to the head
  // limit (counted from now as well) for its head to end. False when it does
  // not come whole: the client left, was too slow, sent too much, or the
  // server is stopping.
  bool awaitHead(std::chrono::milliseconds idle) {
    const auto start = Clock::now();
    const auto headDeadline = start + std::max(idle, server_.limits_.head);
    for (;;) {
      if (server_.stopping()) return false;
      if (headEnds()) return true;
      if (buffered() >= longestHead) return false;
      if (!waitFor(POLLIN, buffered() > 0 ? headDeadline : start + idle)) return false;
      char chunk[16 * 1024];
      ssize_t got = ::recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      if (got <= 0) return false;
      compact();
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  bool is_readable() const override { return buffered() > 0 || waitFor(POLLIN, transferDeadline()); }

  bool is_writable() const override { return waitFor(POLLOUT, transferDeadline()) && peerStillThere(); }

  ssize_t read(char* ptr, size_t size) override {
    if (buffered() > 0) {
      std::size_t taken = std::min(size, buffered());
      std::memcpy(ptr, buffer_.data() + start_, taken);
      start_ += taken;
      return static_cast<ssize_t>(taken);
    }
    auto deadline = transferDeadline();
    for (;;) {
      if (!waitFor(POLLIN, deadline)) return -1;
      ssize_t got = ::recv(socket_, ptr, size, MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      return got;
    }
  }

  ssize_t write(const char* ptr, size_t size) override {
    auto deadline = transferDeadline();
    for (;;) {
      if (!waitFor(POLLOUT, deadline)) return -1;
      ssize_t sent = ::send(socket_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      return sent;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) ip = addressText(address, port);
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) ip = addressText(address, port);
  }

  socket_t socket() const override { return socket_; }

 private:
  std::size_t buffered() const { return buffer_.size() - start_; }

  void compact() {
    buffer_.erase(0, start_);
    start_ = 0;
  }

  // The library takes a bare line feed for a line's end as well.
  bool headEnds() const {
    std::string_view pending(buffer_.data() + start_, buffered());
    return pending.find("\r\n\r\n") != std::string_view::npos || pending.find("\n\n") != std::string_view::npos;
  }

  Clock::time_point transferDeadline() const { return Clock::now() + server_.limits_.transfer; }

  // True once `events` are ready; false at the deadline or when the socket
  // fails. A stop ends only a wait: what can go out at once still goes, so
  // that streams the stop ends get their last frames.
  bool waitFor(short events, Clock::time_point deadline) const {
    for (bool first = true;; first = false) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (!first && (left.count() <= 0 || server_.stopping())) return false;
      auto slice = first ? std::chrono::milliseconds(0) : std::min(left, stopCheck);
      pollfd entry{socket_, events, 0};
      int ready = ::poll(&entry, 1, static_cast<int>(slice.count()));
      if (ready < 0 && errno != EINTR) return false;
      if (ready > 0) return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
    }
  }

  // A client that has closed its end shows as readable with nothing to read.
  bool peerStillThere() const {
    pollfd entry{socket_, POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0) return true;
    char probe;
    ssize_t got = ::recv(socket_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  }

  socket_t socket_;
  const GuardedHttpServer& server_;
  std::string buffer_;
  std::size_t start_ = 0;
};

std::uint64_t GuardedHttpServer::WaitingHeads::enter(socket_t socket) {
  std::lock_guard lock(mutex_);
  if (sockets_.size() >= capacity_ && !sockets_.empty()) {
    // Its thread sees the end at once and closes the socket itself; until
    // it has left here, the descriptor is still its own.
    ::shutdown(sockets_.begin()->second, SHUT_RDWR);
    sockets_.erase(sockets_.begin());
  }
  std::uint64_t ticket = nextTicket_++;
  sockets_.emplace(ticket, socket);
  return ticket;
}

void GuardedHttpServer::WaitingHeads::leave(std::uint64_t ticket) {
  std::lock_guard lock(mutex_);
  sockets_.erase(ticket);
}

GuardedHttpServer::GuardedHttpServer(Limits limits) : limits_(limits), waitingHeads_(limits.waitingHeads) {
  new_task_queue = [] { return new ConnectionThreads(); };
}

int GuardedHttpServer::bindLoopback(int port) {
  int bound = port == 0 ? bind_to_any_port("127.0.0.1") : (bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound > 0) ::listen(svr_sock_, SOMAXCONN);
  return bound;
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
  // The library accepts without close-on-exec. A program started meanwhile
  // gets nothing from it either: the host starts programs with only their
  // standard streams.
  ::fcntl(sock, F_SETFD, FD_CLOEXEC);
  Connection connection(sock, *this);
  const auto keepAliveIdle = std::chrono::seconds(keep_alive_timeout_sec_);
  bool served = false;
  for (std::size_t count = 0; count < keep_alive_max_count_; ++count) {
    std::uint64_t ticket = waitingHeads_.enter(sock);
    bool headArrived = connection.awaitHead(count == 0 ? limits_.head : keepAliveIdle);
    waitingHeads_.leave(ticket);
    if (!headArrived) break;
    bool closeConnection = count + 1 == keep_alive_max_count_;
    bool connectionClosed = false;
    served = process_request(connection, closeConnection, connectionClosed, nullptr);
    if (!served || connectionClosed) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}

}  // namespace zindra
