// `zindra serve` against what keeps a server from stopping or answering: a
// local tool still running when it stops, and clients that never finish
// their requests.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "core/text.h"
#include "support/fake_tool_home.h"
#include "support/serve_process.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

namespace zindra::testing {
namespace {

// Trims the newline that echo puts after a pid. A file that cannot be opened gives an empty
// string, which processIsGone relies on.
std::string fileText(const fs::path& path) {
  std::ifstream in(path);
  return trimWhite(std::string(std::istreambuf_iterator<char>(in), {}));
}

// A process counts as gone when its stat file cannot be read, or when it is a zombie that has
// ended and only waits to be reaped. The state letter follows the name in parentheses: in "42
// (sleep) Z 1" the last ')' is at 9 and the letter at 11. Searching from the end copes with a ')'
// inside the name.
bool processIsGone(const std::string& pid) {
  std::string stat = fileText("/proc/" + pid + "/stat");
  if (stat.empty()) return true;
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0;
}

// Lists what each open descriptor links to; a socket reads as "socket:" and its inode number. The
// error codes keep a vanished process from throwing when its directory is opened, which gives an
// empty list.
std::vector<std::string> descriptorsOf(const std::string& pid) {
  std::vector<std::string> targets;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + pid + "/fd", error)) {
    targets.push_back(fs::read_symlink(entry.path(), error).string());
  }
  return targets;
}

TEST(ServeStop, EndsTheToolRunsItStartedAndTheirClientsSeeTheConnectionClose) {
  FakeToolHome tools;
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-zindra-bus");
  const fs::path toolPid = tools.base() / "tool.pid";
  const fs::path daemonPid = tools.base() / "daemon.pid";
  // A daemon of its own session escapes the group kill; it must at least
  // hold nothing of the server's.
  tools.installTool("claude", "setsid sleep 120 & echo $! > '" + daemonPid.string() + "'\necho $$ > '" +
                                  toolPid.string() + ".new'; mv '" + toolPid.string() + ".new' '" +
                                  toolPid.string() + "'\nsleep 120");
  ServeProcess server;

  std::atomic<bool> answered{false};
  // The request blocks while the tool sleeps, so it needs its own thread. Its result is not looked
  // at: answered only says that the call returned, with a response or an error.
  std::thread client([&] {
    httplib::Client http("127.0.0.1", server.port());
    http.set_read_timeout(std::chrono::seconds(30));
    http.Post("/api/cmd/probe_cli",
              {{"Cookie", "zindra_token_" + std::to_string(server.port()) + "=" + server.token()}},
              R"({"kind":"claude"})", "application/json");
    answered = true;
  });
  // Waits up to 3000 times 10 ms, or 30 seconds. The script writes its pid to a ".new" file and
  // renames it, so once tool.pid exists it is complete, and daemon.pid was written before it.
  for (int i = 0; i < 3000 && !fs::exists(toolPid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(toolPid));
  // Seen while the tool runs, so that finding no such directory after the stop means it was
  // removed, not that it never existed.
  bool workDirWhileRunning = false;
  for (const auto& entry : fs::directory_iterator(tools.tmp())) {
    workDirWhileRunning = workDirWhileRunning || startsWith(entry.path().filename().string(), "zindra-brain-");
  }
  EXPECT_TRUE(workDirWhileRunning);

  ServeEnd end = server.stop(SIGINT);
  EXPECT_EQ(end.exitCode, 0) << end.errors;
  client.join();
  EXPECT_TRUE(answered);

  std::string tool = fileText(toolPid);
  // Allows up to two seconds after the server's exit for the killed tool to disappear from /proc.
  for (int i = 0; i < 200 && !processIsGone(tool); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(processIsGone(tool)) << "the tool outlived the server";
  for (const auto& entry : fs::directory_iterator(tools.tmp())) {
    EXPECT_FALSE(startsWith(entry.path().filename().string(), "zindra-brain-")) << entry.path();
  }
  std::string daemon = fileText(daemonPid);
  ASSERT_FALSE(daemon.empty());
  for (const std::string& target : descriptorsOf(daemon)) {
    EXPECT_EQ(target.find("socket:"), std::string::npos) << "the daemon holds " << target;
  }
  // The daemon has outlived the server by design, so the test ends it instead of leaving it to
  // sleep out its 120 seconds.
  kill(std::stoi(daemon), SIGKILL);
}

// Clients on loopback that send a request's head one byte every two seconds,
// reconnecting whenever the server cuts them off, until stopped.
class Drippers {
 public:
  // The thread starts in the body, when every member it uses has been initialised. A socket of -1
  // means not connected.
  Drippers(int port, int count) : port_(port), sockets_(static_cast<std::size_t>(count), -1) {
    thread_ = std::thread([this] { drip(); });
  }
  // The join must come before the closing loop: drip changes sockets_ without a lock, so the
  // vector may be touched here only once the thread has ended.
  ~Drippers() {
    stop_ = true;
    thread_.join();
    for (int socket : sockets_) {
      if (socket >= 0) close(socket);
    }
  }
  int connectedAtLeastOnce() const { return connected_; }

 private:
  // Gives -1 on failure, which drip takes as a slot to try again next round. SOCK_CLOEXEC keeps
  // these sockets out of programs the test process executes.
  int connect() const {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(socket);
      return -1;
    }
    return socket;
  }

  // Sends one byte per socket per round. The head has no closing blank line, so the request stays
  // unfinished: it is 241 bytes long, and 60 rounds send at most 60 of them on a connection.
  void drip() {
    const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'z');
    std::vector<std::size_t> sent(sockets_.size(), 0);
    // Bounded even when the test forgets to stop it.
    for (int round = 0; round < 60 && !stop_; ++round) {
      for (std::size_t i = 0; i < sockets_.size(); ++i) {
        if (sockets_[i] < 0) {
          sockets_[i] = connect();
          sent[i] = 0;
          if (sockets_[i] >= 0) ++connected_;
        }
        if (sockets_[i] < 0) continue;
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. The slot is then freed for a reconnect.
        if (::send(sockets_[i], head.data() + sent[i] % head.size(), 1, MSG_NOSIGNAL) != 1) {
          close(sockets_[i]);
          sockets_[i] = -1;
          continue;
        }
        ++sent[i];
      }
      // The two-second pause is cut into 100 ms ticks so that the destructor's join does not have
      // to wait for all of it.
      for (int tick = 0; tick < 20 && !stop_; ++tick) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  int port_;
  std::vector<int> sockets_;
  std::atomic<bool> stop_{false};
  // Counts successful connects, reconnects included; atomic because the test reads it while the
  // thread runs.
  std::atomic<int> connected_{0};
  std::thread thread_;
};

TEST(ServeUnderSlowClients, ThePageIsStillServedAndCtrlCStillStopsTheServer) {
  TempHome home;
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-zindra-bus");
  ServeProcess server;
  // Declared after the server and so destroyed before it, which keeps the clients dripping while
  // the server is asked to stop.
  Drippers drippers(server.port(), 64);
  for (int i = 0; i < 150 && drippers.connectedAtLeastOnce() < 64; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GE(drippers.connectedAtLeastOnce(), 64);
  // Past the first drips, into the stretch where a server that gives each
  // connection a worker has none left.
  std::this_thread::sleep_for(std::chrono::seconds(2));

  for (int i = 0; i < 3; ++i) {
    // A new client each time, so every request has to get a connection of its own accepted beside
    // the slow ones.
    httplib::Client http("127.0.0.1", server.port());
    http.set_connection_timeout(std::chrono::seconds(10));
    http.set_read_timeout(std::chrono::seconds(10));
    auto page = http.Get(("/?token=" + server.token()).c_str());
    ASSERT_TRUE(page) << "no answer with slow clients connected";
    EXPECT_EQ(page->status, 200);
  }

  // The slow requests are still open here, so the server must stop within ten seconds without
  // waiting for them to finish.
  ServeEnd end = server.stop(SIGINT, std::chrono::seconds(10));
  EXPECT_TRUE(end.inTime) << "Ctrl-C did not stop the server";
  EXPECT_EQ(end.exitCode, 0) << end.errors;
}

}  // namespace
}  // namespace zindra::testing
