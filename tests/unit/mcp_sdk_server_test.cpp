// Against a real MCP server built on the reference SDK, which
// tests/scripts/with_mcp_server.sh starts around these suites (see
// tests/extra_tests.cmake); outside that wrapper they are skipped.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <set>
#include <string>

#include "core/errors.h"
#include "core/text.h"
#include "host/curl_http_client.h"
#include "sources/mcp_client.h"
#include "sources/open_source.h"
#include "support/run_binary.h"

namespace zindra {
namespace {

using testing::runZindra;

// An unset variable becomes an empty string, which the fixtures below take to mean that no server
// is running.
std::string serverUrl() {
  const char* url = std::getenv("ZINDRA_TEST_MCP_URL");
  return url ? url : "";
}

// The SDK server answers tools with a delay in the slow suite's wrapper.
bool serverIsSlow() {
  const char* slow = std::getenv("ZINDRA_TEST_MCP_SLOW");
  return slow && std::string(slow) == "1";
}

// Skipping in SetUp keeps the test body from running at all, so the bodies can use the server's
// address unchecked. The HTTP client is a member and therefore outlives the McpClient or source
// that each body builds on it.
class McpSdkServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (serverUrl().empty() || serverIsSlow()) GTEST_SKIP() << "needs the server of with_mcp_server.sh";
  }
  CurlHttpClient http_;
};

TEST_F(McpSdkServer, HandshakeToolsAndCallsCarryTheSession) {
  McpClient client(serverUrl(), "", http_);
  client.initialize();
  // An assertion and not an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(client.sessionId());
  EXPECT_FALSE(client.sessionId()->empty());
  ToolList tools = client.listTools();
  std::set<std::string> names;
  for (const Json& tool : tools) names.insert(tool.value("name", ""));
  EXPECT_TRUE(names.count("fetch_search_video"));
  EXPECT_TRUE(names.count("fetch_video_comments"));

  Json page = client.callTool("fetch_video_comments",
                              Json{{"aweme_id", "7391028475610293847"}, {"cursor", 0}, {"count", 30}});
  // The cursor counts comments here: starting at 0 and asking for 30 moves it to 30.
  EXPECT_EQ(page["data"]["comments"].size(), 30u);
  EXPECT_EQ(page["data"]["cursor"], 30);

  try {
    // The server answers this with a tool error, not an HTTP one, so the code must be "mcp_tool".
    // If nothing is thrown, FAIL on the next line ends the test.
    client.callTool("fetch_video_comments", Json{{"aweme_id", "no-such-video"}, {"cursor", 0}, {"count", 30}});
    FAIL() << "an unknown video gave no tool error";
  } catch (const ZindraError& error) {
    EXPECT_EQ(error.code(), "mcp_tool");
    EXPECT_EQ(error.message(), "数据源工具 fetch_video_comments 报错。");
  }
}

TEST_F(McpSdkServer, TheServerPassesTheProbeAndServesVideosAndComments) {
  OpenedSource opened = openSource(SourceConfig{.kind = "custom", .url = serverUrl()}, http_);
  EXPECT_TRUE(opened.probe.ok);
  EXPECT_EQ(opened.probe.findings.at(2).toolName, "fetch_video_comments");  // not the replies decoy

  auto videos = opened.source->searchVideos("air fryer", "MY", 20, 30, nullptr);
  ASSERT_FALSE(videos.empty());
  for (const auto& video : videos) {
    EXPECT_FALSE(video.id.empty());
    EXPECT_EQ(video.matchedKeyword, "air fryer");
  }
  // One fixture id is a JSON number; it arrives as its decimal text.
  bool numericIdSeen = false;
  // The flag gathers over the whole list, since the position of that video is not fixed.
  for (const auto& video : videos) numericIdSeen |= video.id == "7388712034958127";
  EXPECT_TRUE(numericIdSeen);

  CommentPage first = opened.source->fetchCommentsPage("7391028475610293847", Cursor(0.0), 30, nullptr);
  EXPECT_EQ(first.items.size(), 30u);
  EXPECT_TRUE(first.hasMore);
  // The first page's cursor is handed back as it came. The video has 45 comments, so this page
  // holds the remaining 15 and must report that no more follow.
  CommentPage second = opened.source->fetchCommentsPage("7391028475610293847", first.cursor, 30, nullptr);
  EXPECT_EQ(second.items.size(), 15u);
  EXPECT_FALSE(second.hasMore);
}

TEST_F(McpSdkServer, AWholeResearchRunWritesTheBriefFromTheServersData) {
  // This runs the program itself as a separate process, with ZINDRA_MCP_AUTH set to empty so that
  // a value in the caller's environment cannot reach it.
  auto r = runZindra({"research", "空气炸锅", "--source", "custom", "--mcp-url", serverUrl(), "--json"}, {},
                     {"ZINDRA_MCP_AUTH="});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Json session = parseJson(r.out);
  EXPECT_EQ(session["dataMode"], "live");
  ASSERT_FALSE(session["videos"].empty());
  bool fromServer = false;
  // Finding an id known from the server's data shows that the videos came from there and not from
  // a built-in source.
  for (const Json& video : session["videos"]) fromServer |= video["id"] == "7391028475610293847";
  EXPECT_TRUE(fromServer) << r.out.substr(0, 400);
  EXPECT_FALSE(session["commentsByVideo"].empty());
  EXPECT_FALSE(session["brief"]["markdown"].get<std::string>().empty());
}

// The same server answering every tool call after a long delay.
class McpSdkSlowServer : public McpSdkServer {
 protected:
  void SetUp() override {
    // The reverse of the parent's condition: with a server running, either the parent's tests or
    // these run, never both.
    if (serverUrl().empty() || !serverIsSlow()) GTEST_SKIP() << "needs the slow server of with_mcp_server.sh";
  }
};

TEST_F(McpSdkSlowServer, CtrlCDuringAToolCallStopsAtOnceWithAnIncompleteBrief) {
  bool sent = false;
  auto r = runZindra({"research", "空气炸锅", "--source", "custom", "--mcp-url", serverUrl()},
                     [&](pid_t pid, const std::string& err) {
                       // The signal waits for "search:" in the error output, so that it arrives
                       // once the search has been announced and not during start-up. `sent` limits
                       // it to one, as the callback can run again while that text is still there.
                       if (!sent && contains(err, "search:")) {
                         kill(pid, SIGINT);
                         sent = true;
                       }
                     });
  // Checked first, because the exit code and the brief below mean nothing if the run ended without
  // being interrupted.
  ASSERT_TRUE(sent) << r.err;
  // An interrupted run has an exit code of its own, 4, and still prints a brief, whose title marks
  // it as incomplete.
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_TRUE(startsWith(r.out, "# 【不完整】Zindra brief：空气炸锅")) << r.out.substr(0, 300);
}

}  // namespace
}  // namespace zindra
