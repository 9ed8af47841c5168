// A whole live research against services as slow as real ones, one call at a
// time and with calls in flight together. A loopback server plays the MCP
// source (300 ms per answer) and the model gateway (3 s per answer, the demo
// brain's words); the fixture is ten videos of ten comment pages each and a
// pack of three terms: 109 source calls and 12 model calls. Each run is the
// binary under /usr/bin/time -v: wall time and peak memory. The sessions of
// all runs must be the same but for ids and times.
//
// Usage: parallel_run_bench PATH/TO/zindra [LIMIT...]   (default limits 1 4 8)
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "brains/demo_brain.h"
#include "core/json.h"
#include "core/prompt_markers.h"
#include "core/text.h"
#include "support/hostile_server.h"
#include "time_report.h"

using namespace std::chrono_literals;
using zindra::Json;
using zindra::testing::HostileOptions;
using zindra::testing::HostileServer;
using zindra::testing::Hostility;

namespace {

using zindra::bench::field;
using zindra::bench::quoted;
using zindra::bench::readAll;

std::string loadAverage() {
  std::string text = readAll("/proc/loadavg");
  return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

// The demo brain's answers, but a pack of three terms, as a seller's often is.
std::string modelAnswer(const std::string& system, const std::string& user) {
  if (zindra::contains(system, zindra::promptMarkers::wordPack)) {
    return R"({"terms":[{"term":"空气炸锅","lang":"zh"},{"term":"air fryer","lang":"en"},)"
           R"({"term":"penggoreng udara","lang":"ms"}]})";
  }
  zindra::DemoBrain demo;
  return demo.complete(system, user, nullptr);
}

struct Run {
  int limit = 0;
  double wallSeconds = 0;
  long peakKb = 0;
  Json session;
};

double seconds(const std::string& elapsed) {
  // "m:ss.cc" or "h:mm:ss"
  double total = 0;
  std::stringstream parts(elapsed);
  for (std::string part; std::getline(parts, part, ':');) total = total * 60 + std::stod(part);
  return total;
}

Run research(const std::string& zindra, const HostileServer& server, int limit) {
  const std::string report = "/tmp/parallel_run_bench_time.txt";
  const std::string out = "/tmp/parallel_run_bench_session.json";
  const std::string command = "env ZINDRA_OPENROUTER_BASE=" + quoted(server.modelBase()) +
                              " ZINDRA_OPENROUTER_KEY=sk-bench ZINDRA_MCP_AUTH=bench /usr/bin/time -v -o " + report +
                              " " + quoted(zindra) + " research 空气炸锅 --source custom --mcp-url " +
                              quoted(server.url()) + " --brain openrouter --json --parallel " + std::to_string(limit) +
                              " > " + out + " 2>/dev/null";
  const int status = std::system(command.c_str());
  const std::string timing = readAll(report);
  Run run;
  run.limit = limit;
  run.wallSeconds = seconds(field(timing, "Elapsed \\(wall clock\\) time \\(h:mm:ss or m:ss\\)"));
  run.peakKb = std::stol(field(timing, "Maximum resident set size \\(kbytes\\)"));
  run.session = zindra::parseJson(readAll(out));
  if (status != 0) std::cerr << "limit " << limit << ": exit status " << status << "\n";
  return run;
}

// The session without what may differ from run to run.
Json comparable(Json session) {
  session.erase("id");
  Json& cost = session["runCost"];
  for (const char* time : {"modelMs", "sourceMs", "elapsedMs"}) cost.erase(time);
  return session;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: parallel_run_bench PATH/TO/zindra [LIMIT...]\n";
    return 2;
  }
  const std::string zindra = argv[1];
  std::vector<int> limits;
  for (int i = 2; i < argc; ++i) limits.push_back(std::atoi(argv[i]));
  if (limits.empty()) limits = {1, 4, 8};

  HostileServer server(HostileOptions{.mode = Hostility::none,
                                      .videoCount = 10,
                                      .commentsPerPage = 30,
                                      .commentPages = 10,
                                      .sourceDelay = 300ms,
                                      .modelDelay = 3000ms,
                                      .modelAnswer = modelAnswer});
  std::cout << "load average before: " << loadAverage() << "\n";
  std::vector<Run> runs;
  for (int limit : limits) {
    const std::size_t before = server.requests().size();
    runs.push_back(research(zindra, server, limit));
    const Run& run = runs.back();
    const Json& cost = run.session["runCost"];
    std::cout << "limit " << limit << ": wall " << run.wallSeconds << " s, peak " << run.peakKb / 1024.0 << " MB, "
              << server.requests().size() - before << " requests (model " << cost["modelCalls"] << ", source "
              << cost["searchCalls"].get<int>() + cost["commentPageCalls"].get<int>() << " + handshake), model time "
              << cost["modelMs"].get<double>() / 1000 << " s, source time " << cost["sourceMs"].get<double>() / 1000 << " s\n";
  }
  std::cout << "most requests open at once: " << server.peakOpenRequests() << "\n";
  std::cout << "load average after: " << loadAverage() << "\n";

  const Run& first = runs.front();
  bool same = true;
  for (const Run& run : runs) {
    if (comparable(run.session) != comparable(first.session)) {
      same = false;
      std::cout << "limit " << run.limit << ": the session differs from limit " << first.limit << "'s\n";
    }
    std::cout << "limit " << run.limit << " against limit " << first.limit << ": wall "
              << run.wallSeconds / first.wallSeconds << "x, peak memory "
              << static_cast<double>(run.peakKb) / static_cast<double>(first.peakKb) << "x\n";
  }
  std::cout << (same ? "the brief and the session are the same at every limit\n" : "SESSIONS DIFFER\n");
  return same ? 0 : 1;
}
