#pragma once
// The loopback server's HTTP side, hardened against clients that never
// finish: a request's head must arrive whole within a few seconds, the
// connections still sending their heads are capped (the oldest is cut off to
// make room for a new one), every connection has a thread of its own so that
// such clients cannot take the threads that serve the page, and a stop is
// seen within a tenth of a second whatever the clients are doing.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>

namespace zindra {

class GuardedHttpServer : public httplib::Server {
 public:
  struct Limits {
    // From the connection's start (or, between the requests of one
    // connection, from the next request's first byte) to its head's end.
    std::chrono::milliseconds head{5000};
    // Connections sending their heads at one time.
    std::size_t waitingHeads = 128;
    // For one read or write of a body once the head is in.
    std::chrono::milliseconds transfer{5000};
  };

  GuardedHttpServer() : GuardedHttpServer(Limits{}) {}
  explicit GuardedHttpServer(Limits limits);

  // Binds 127.0.0.1:`port`, or any free port for 0; answers the port, or -1.
  // The library's queue of connections not yet accepted is short enough
  // for a burst of clients to overflow it, and a client that overflows it
  // waits a second before it tries again; the queue is made as long as the
  // system allows.
  int bindLoopback(int port);

  // Whether stop() has been called.
  bool stopping() const { return svr_sock_ == INVALID_SOCKET; }

 private:
  class Connection;

  // The connections still sending their heads, oldest first.
  class WaitingHeads {
   public:
    explicit WaitingHeads(std::size_t capacity) : capacity_(capacity) {}
    // Takes `socket` in, cutting off the oldest one when full.
    std::uint64_t enter(socket_t socket);
    // A connection cut off meanwhile is no longer here; that is fine.
    void leave(std::uint64_t ticket);

   private:
    std::mutex mutex_;
    std::size_t capacity_;
    std::uint64_t nextTicket_ = 0;
    std::map<std::uint64_t, socket_t> sockets_;
  };

  // The connection loop below replaces the library's own: it overrides
  // process_and_close_socket, calls process_request, reads svr_sock_ and the
  // keep-alive members, and Connection implements httplib::Stream. None of
  // that is the library's public interface, and later releases change
  // process_request's parameters and Stream's members. On another release,
  // compare those with its Server::process_and_close_socket and carry its
  // changes into this loop, then raise the version here and in
  // CMakeLists.txt (ZINDRA_HTTPLIB_VERSION).
  static_assert(std::string_view(CPPHTTPLIB_VERSION) == "0.11.4",
                "GuardedHttpServer is written against cpp-httplib 0.11.4's internals");
  bool process_and_close_socket(socket_t sock) override;

  Limits limits_;
  WaitingHeads waitingHeads_;
};

}  // namespace zindra
