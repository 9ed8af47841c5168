#pragma once
// The browser mode's server: the embedded UI, the bridge's commands as
// `POST /api/cmd/NAME` and its events as a server-sent event stream at
// `/api/events`, on 127.0.0.1 only, for requests that pass the RequestGate.
#include <memory>
#include <string>

namespace zindra {

class LoopbackServer {
 public:
  // Binds 127.0.0.1:`port`, or any free port for 0, with a fresh launch
  // token. Throws std::runtime_error when the port cannot be had.
  explicit LoopbackServer(int port);
  // Stops and waits for every thread, the commands' included.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const;
  // "http://127.0.0.1:PORT/?token=TOKEN": the one address that lets a
  // browser in.
  std::string address() const;

  // Serves on a thread of its own until stop().
  void start();
  // Takes no more requests and ends the event streams. Commands still
  // running go on; commandsRunning() tells whether any are.
  void stop();
  bool commandsRunning() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zindra
