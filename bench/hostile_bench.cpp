// Peak memory of zindra against servers and tools whose output does not stop:
// 100 MB bodies (with and without a stated length), an event stream that
// never ends, a model answering 100 MB and a local tool printing 300 MB. The
// 32 MB limits on answers and on a tool's output should hold the process near
// them whatever comes. Each terminal case runs the binary under
// /usr/bin/time -v; the browser mode's cases read `zindra serve`'s own peak
// against its idle size.
//
// Usage: hostile_bench PATH/TO/zindra
#include <stdlib.h>
#include <sys/stat.h>

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "support/hostile_server.h"
#include "time_report.h"
#include "support/serve_process.h"

using zindra::Json;
using zindra::testing::HostileOptions;
using zindra::testing::HostileServer;
using zindra::testing::Hostility;

namespace {

namespace fs = std::filesystem;

enum class Run {
  fetch,     // `cmd http_fetch` to the server
  research,  // a research on the server as a custom source, demo brain
  model,     // a research on the demo source with the server as the model gateway
  tool,      // `cmd run_cli_brain` with the fake tool
};

struct Case {
  std::string name;
  HostileOptions options;
  Run run;
  std::string toolScript = {};  // for Run::tool
};

using zindra::bench::field;
using zindra::bench::quoted;
using zindra::bench::readAll;

// A throw-away home whose .local/bin holds a fake "claude", the way the tests
// install their tools.
class ToolHome {
 public:
  ToolHome() {
    std::string pattern = (fs::temp_directory_path() / "zindra-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    fs::create_directories(dir_ / ".local" / "bin");
  }
  ~ToolHome() { fs::remove_all(dir_); }
  void install(const std::string& script) const {
    const fs::path tool = dir_ / ".local" / "bin" / "claude";
    std::ofstream(tool) << "#!/bin/sh\n" << script << "\n";
    ::chmod(tool.c_str(), 0755);
  }
  std::string environment() const {
    return "HOME=" + quoted(dir_.string()) + " XDG_DATA_HOME= SHELL=/bin/sh PATH=/usr/bin:/bin ";
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

const Json cliInput = {
    {"input", {{"kind", "claude"}, {"args", Json::array()}, {"files", Json::array()}, {"timeoutMs", 120000}}}};

// `zindra serve`'s resident size from its status file, in MB.
double statusMegabytes(pid_t pid, const std::string& name) {
  const std::string status = readAll("/proc/" + std::to_string(pid) + "/status");
  return std::atol(field(status, name).c_str()) / 1024.0;
}

// Idle size, then one command and the peak it left, in the browser mode.
void measureServe(const std::string& label, const std::string& command, const Json& args) {
  zindra::testing::ServeProcess server;
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(std::chrono::minutes(5));
  const httplib::Headers cookie = {
      {"Cookie", "zindra_token_" + std::to_string(server.port()) + "=" + server.token()}};
  // One small command first, so the idle figure includes the server's warm state.
  client.Post("/api/cmd/detect_clis", cookie, "{}", "application/json");
  const double idle = statusMegabytes(server.pid(), "VmRSS");
  auto answer = client.Post(("/api/cmd/" + command).c_str(), cookie, zindra::compactJson(args), "application/json");
  const double peak = statusMegabytes(server.pid(), "VmHWM");
  const Json envelope = answer ? zindra::parseJson(answer->body) : Json();
  std::printf("%-48s idle %6.1f MB, peak %6.1f MB (+%.1f), answer %s, %zu bytes\n", label.c_str(), idle, peak,
              peak - idle, envelope.value("ok", false) ? "ok" : "error", answer ? answer->body.size() : 0u);
  server.stop();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: hostile_bench PATH/TO/zindra\n";
    return 2;
  }
  const std::string zindra = argv[1];
  ::setenv("ZINDRA_BIN", zindra.c_str(), 1);
  const std::string smallAnswer = "echo answer";
  const std::string endlessOutput = "head -c 314572800 /dev/zero | tr '\\0' a";
  const std::vector<Case> cases = {
      {"http_fetch, small answer (baseline)", {.mode = Hostility::none}, Run::fetch},
      {"http_fetch, 100 MB, length stated", {.mode = Hostility::hugeBody}, Run::fetch},
      {"http_fetch, 100 MB, chunked", {.mode = Hostility::hugeBody, .statedLength = false}, Run::fetch},
      {"http_fetch, endless event stream", {.mode = Hostility::endlessStream}, Run::fetch},
      {"research, MCP answers 100 MB chunked",
       {.mode = Hostility::hugeBody, .targets = zindra::testing::mcpMethodIs("initialize"), .statedLength = false},
       Run::research},
      {"research, MCP answers an endless stream",
       {.mode = Hostility::endlessStream, .targets = zindra::testing::mcpMethodIs("initialize")},
       Run::research},
      {"research, model answers small (baseline)", {.mode = Hostility::none}, Run::model},
      {"research, model answers 100 MB chunked",
       {.mode = Hostility::hugeBody, .targets = zindra::testing::modelAsked(), .statedLength = false},
       Run::model},
      {"run_cli_brain, small answer (baseline)", {}, Run::tool, smallAnswer},
      {"run_cli_brain, a tool printing 300 MB", {}, Run::tool, endlessOutput},
  };
  const std::string report = "/tmp/hostile_bench_time.txt";
  ToolHome home;
  for (const auto& c : cases) {
    HostileServer server(c.options);
    // Keys of their own, so no run looks into the secret store.
    std::string command = "env ZINDRA_MCP_AUTH=bench ZINDRA_OPENROUTER_KEY=bench ";
    if (c.run == Run::tool) {
      home.install(c.toolScript);
      command += home.environment();
    }
    command += "/usr/bin/time -v -o " + report + " " + quoted(zindra);
    switch (c.run) {
      case Run::fetch:
        command += " cmd http_fetch " + quoted(zindra::compactJson(Json{{"url", server.url()},
                                                                         {"method", "POST"},
                                                                         {"headers", Json::array()},
                                                                         {"body", "{}"}}));
        break;
      case Run::research:
        command += " research 空气炸锅 --source custom --mcp-url " + quoted(server.url());
        break;
      case Run::model:
        command = "ZINDRA_OPENROUTER_BASE=" + quoted(server.modelBase()) + " " + command +
                  " research 空气炸锅 --brain openrouter";
        break;
      case Run::tool:
        command += " cmd run_cli_brain " + quoted(zindra::compactJson(cliInput));
        break;
    }
    command += " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    const std::string times = readAll(report);
    const long kilobytes = std::atol(field(times, "Maximum resident set size \\(kbytes\\)").c_str());
    std::printf("%-48s peak RSS %6.1f MB, wall %s, exit %d\n", c.name.c_str(), kilobytes / 1024.0,
                field(times, "Elapsed \\(wall clock\\) time \\(h:mm:ss or m:ss\\)").c_str(), WEXITSTATUS(status));
  }
  std::remove(report.c_str());

  // The browser mode keeps running after such a command: its peak against
  // its idle size is what the seller's machine pays.
  {
    HostileServer gateway(
        {.mode = Hostility::hugeBody, .targets = zindra::testing::modelAsked(), .statedLength = false});
    ::setenv("HOME", home.dir().c_str(), 1);
    ::setenv("XDG_DATA_HOME", "", 1);
    ::setenv("SHELL", "/bin/sh", 1);
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::setenv("ZINDRA_OPENROUTER_KEY", "bench", 1);
    ::setenv("ZINDRA_OPENROUTER_BASE", gateway.modelBase().c_str(), 1);
    home.install(endlessOutput);
    measureServe("serve: run_cli_brain, a tool printing 300 MB", "run_cli_brain", cliInput);
    measureServe("serve: expand_word_pack, a 100 MB model answer", "expand_word_pack",
                 Json{{"keyword", "空气炸锅"}, {"country", "MY"}, {"brain", {{"kind", "openrouter"}}}});
  }
  return 0;
}
