// Round-trip time of our MCP client against an MCP server: one handshake,
// then N sequential tools/call of fetch_video_comments (one page of 30
// comments), the same calls bench/mcp_sdk_roundtrip.mjs makes with the
// reference SDK's client. Run both against one server, side by side:
//
//   tests/scripts/with_mcp_server.sh sh -c 'build/bench/mcp_roundtrip "$ZINDRA_TEST_MCP_URL" 200;
//     node bench/mcp_sdk_roundtrip.mjs "$ZINDRA_TEST_MCP_URL" 200'
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/curl_http_client.h"
#include "sources/mcp_client.h"

namespace {

constexpr int warmUpCalls = 10;
// The fixture server's most-played Malaysian video; it has 45 comments.
constexpr const char* videoId = "7391028475610293847";

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const char* url = argc > 1 ? argv[1] : std::getenv("ZINDRA_TEST_MCP_URL");
  int calls = argc > 2 ? std::atoi(argv[2]) : 200;
  if (!url || calls <= 0) {
    std::fprintf(stderr, "usage: mcp_roundtrip URL [N]\n");
    return 1;
  }
  zindra::CurlHttpClient http;
  zindra::McpClient client(url, "", http);
  client.initialize();
  zindra::Json arguments = {{"aweme_id", videoId}, {"cursor", 0}, {"count", 30}};
  auto callOnce = [&] {
    zindra::Json page = client.callTool("fetch_video_comments", arguments);
    // A wrong answer would time the wrong path: stop rather than report it.
    if (page["data"]["comments"].size() != 30) {
      std::fprintf(stderr, "mcp_roundtrip: unexpected fetch_video_comments answer\n");
      std::exit(1);
    }
  };
  for (int i = 0; i < warmUpCalls; ++i) callOnce();

  std::vector<double> durations;
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) {
    auto before = std::chrono::steady_clock::now();
    callOnce();
    durations.push_back(millisecondsSince(before));
  }
  double total = millisecondsSince(started);
  std::sort(durations.begin(), durations.end());
  auto at = [&](double q) { return durations[std::min(durations.size() - 1, std::size_t(q * durations.size()))]; };
  std::printf("mcp_roundtrip: %d sequential tools/call of fetch_video_comments against %s\n", calls, url);
  std::printf("total %.1f ms, mean %.3f ms/call, median %.3f, p95 %.3f\n", total, total / calls, at(0.5), at(0.95));
  return 0;
}
