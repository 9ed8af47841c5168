// How fast `zindra serve` answers the page while 64 clients on loopback drip
// their request heads one byte every 2 s (reconnecting when cut off), against
// the same requests with no such clients:
//
//   build/bench/serve_drippers build/release/zindra [REQUESTS]
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// Starts the given binary as a child process, reads its port and token from the first line it
// prints, and times the same page requests twice: alone, then with a background thread holding
// slow connections open. The times come back sorted, which the percentile printing relies on.
// Last, it times the child's exit on SIGINT while the slow connections are still being fed, so the
// stop flag is set only once the child is gone.
extern char** environ;

namespace {

constexpr int dripperCount = 64;

struct Served {
  pid_t pid = -1;
  int port = 0;
  std::string token;
};

Served startServe(const std::string& binary) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on descriptor 1 stays open across exec, while the pipe's own ends close there
  // through O_CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args{binary, "serve", "--port", "0", "--no-open"};
  // These pointers reach into args, so args must be complete before they are taken and must
  // outlive the spawn.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Served served;
  if (posix_spawn(&served.pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
  // With the parent's write end closed, the read below sees end of file if the child exits without
  // printing a line, instead of blocking.
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  std::smatch match;
  // Port 0 lets the system pick a free port, so the real one is known only from this line, which
  // must match as a whole.
  if (!std::regex_match(line, match, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=(\S+))"))) std::exit(1);
  served.port = std::stoi(match[1].str());
  served.token = match[2].str();
  return served;
}

int connectTo(int port) {
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(socket);
    return -1;
  }
  return socket;
}

void drip(int port, const std::atomic<bool>& stop) {
  // The head has no blank line, so the request stays unfinished even when the byte index wraps
  // round and the text is sent again.
  const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'z');
  std::vector<int> sockets(dripperCount, -1);
  std::vector<std::size_t> sent(dripperCount, 0);
  while (!stop) {
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      if (sockets[i] < 0) {
        sockets[i] = connectTo(port);
        sent[i] = 0;
      }
      if (sockets[i] < 0) continue;
      // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end the
      // benchmark. The slot is then reconnected on the next round, from the head's first byte.
      if (::send(sockets[i], head.data() + sent[i]++ % head.size(), 1, MSG_NOSIGNAL) != 1) {
        close(sockets[i]);
        sockets[i] = -1;
      }
    }
    // Twenty ticks of 100 ms make the 2 s between bytes, yet a stop is noticed within about one
    // tick.
    for (int tick = 0; tick < 20 && !stop; ++tick) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (int socket : sockets) {
    if (socket >= 0) close(socket);
  }
}

// Milliseconds of each page request, each on a fresh connection as a newly
// opened tab would make it.
std::vector<double> timePage(const Served& served, int requests) {
  std::vector<double> times;
  for (int i = 0; i < requests; ++i) {
    httplib::Client http("127.0.0.1", served.port);
    http.set_read_timeout(std::chrono::seconds(60));
    auto start = std::chrono::steady_clock::now();
    auto page = http.Get(("/?token=" + served.token).c_str());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!page || page->status != 200) {
      std::fprintf(stderr, "request %d failed\n", i);
      std::exit(1);
    }
    times.push_back(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::sort(times.begin(), times.end());
  return times;
}

// Needs a non-empty, ascending list: with 50 times the median is index 25 and p95 is index 47 (50
// * 95 / 100).
void report(const char* what, const std::vector<double>& times) {
  std::printf("%s: median %.2f ms, p95 %.2f ms, max %.2f ms (%zu requests)\n", what, times[times.size() / 2],
              times[times.size() * 95 / 100], times.back(), times.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: serve_drippers ZINDRA [REQUESTS]\n");
    return 1;
  }
  int requests = argc > 2 ? std::atoi(argv[2]) : 50;
  Served served = startServe(argv[1]);
  report("page, no slow clients", timePage(served, requests));

  std::atomic<bool> stop{false};
  std::thread drippers(drip, served.port, std::cref(stop));
  // Gives the drippers time to connect and send their first bytes before timing begins.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  report("page, 64 slow clients", timePage(served, requests));

  auto start = std::chrono::steady_clock::now();
  kill(served.pid, SIGINT);
  waitpid(served.pid, nullptr, 0);
  std::printf("Ctrl-C to exit, 64 slow clients: %.0f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  stop = true;
  drippers.join();
  return 0;
}
