// Peak memory of zindra against servers whose answers do not stop: 100 MB
// bodies (with and without a stated length) and an event stream that never
// ends. The body limit should hold the process near the limit whatever the
// server sends. Each case runs the binary under /usr/bin/time -v.
//
// Usage: hostile_bench PATH/TO/zindra
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "support/hostile_server.h"

using zindra::testing::HostileOptions;
using zindra::testing::HostileServer;
using zindra::testing::Hostility;

namespace {

struct Case {
  std::string name;
  HostileOptions options;
  bool research;  // a whole research on the server as a custom source, else `cmd http_fetch`
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string field(const std::string& report, const std::string& name) {
  std::smatch match;
  if (std::regex_search(report, match, std::regex(name + R"(: *([^\n]+))"))) return match[1];
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: hostile_bench PATH/TO/zindra\n";
    return 2;
  }
  const std::string zindra = argv[1];
  const std::vector<Case> cases = {
      {"http_fetch, small answer (baseline)", {.mode = Hostility::none}, false},
      {"http_fetch, 100 MB, length stated", {.mode = Hostility::hugeBody}, false},
      {"http_fetch, 100 MB, chunked", {.mode = Hostility::hugeBody, .statedLength = false}, false},
      {"http_fetch, endless event stream", {.mode = Hostility::endlessStream}, false},
      {"research, MCP answers 100 MB chunked",
       {.mode = Hostility::hugeBody, .targets = zindra::testing::mcpMethodIs("initialize"), .statedLength = false},
       true},
      {"research, MCP answers an endless stream",
       {.mode = Hostility::endlessStream, .targets = zindra::testing::mcpMethodIs("initialize")},
       true},
  };
  const std::string report = "/tmp/hostile_bench_time.txt";
  for (const auto& c : cases) {
    HostileServer server(c.options);
    // A key of its own, so no run looks into the secret store.
    std::string command = "env ZINDRA_MCP_AUTH=bench /usr/bin/time -v -o " + report + " " + quoted(zindra);
    if (c.research) {
      command += " research 空气炸锅 --source custom --mcp-url " + quoted(server.url());
    } else {
      command += " cmd http_fetch " +
                 quoted(zindra::compactJson(zindra::Json{{"url", server.url()}, {"method", "POST"}, {"headers", zindra::Json::array()}, {"body", "{}"}}));
    }
    command += " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    const std::string times = readAll(report);
    const long kilobytes = std::atol(field(times, "Maximum resident set size \\(kbytes\\)").c_str());
    std::printf("%-42s peak RSS %6.1f MB, wall %s, exit %d\n", c.name.c_str(), kilobytes / 1024.0,
                field(times, "Elapsed \\(wall clock\\) time \\(h:mm:ss or m:ss\\)").c_str(),
                WEXITSTATUS(status));
  }
  std::remove(report.c_str());
  return 0;
}
