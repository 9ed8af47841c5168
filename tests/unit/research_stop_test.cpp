// Ctrl-C in every phase of a live run whose source or model never answers:
// the stop reaches the call in flight, and the run still ends with an
// incomplete brief from what it gathered.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "support/hostile_server.h"
#include "support/run_binary.h"
#include "support/temp_home.h"

namespace zindra {
namespace {

using namespace std::chrono_literals;
using testing::HostileOptions;
using testing::HostileRequest;
using testing::HostileServer;
using testing::Hostility;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct StopCase {
  std::string phase;
  std::function<bool(const HostileRequest&)> hangsOn;
  std::string gap;
};

TEST(ResearchStop, CtrlCInAnyPhaseEndsTheHangingCallAndWritesAnIncompleteBrief) {
  const std::vector<StopCase> cases = {
      {"connecting", testing::mcpMethodIs("initialize"), "连接数据源时停止"},
      {"listing tools", testing::mcpMethodIs("tools/list"), "连接数据源时停止"},
      {"expanding", testing::modelAsked("搜词助手"), "扩词中途停止"},
      {"searching", testing::toolIs("fetch_search_video"), "搜索中途停止"},
      {"pulling comments", testing::toolIs("fetch_video_comments"), "3 条里只完成 0 条评论"},
      {"digesting", testing::modelAsked("评论压缩"), "摘要中途停止"},
      {"writing the brief", testing::modelAsked("写 brief"), "写 brief 时停止"},
  };
  testing::TempHome home;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    HostileServer server(HostileOptions{.mode = Hostility::hang, .targets = c.hangsOn});
    std::atomic<pid_t> child{0};
    std::atomic<bool> sent{false};
    std::chrono::steady_clock::time_point sentAt;
    // The stop goes out once the call that will never be answered is in flight.
    std::thread stopper([&] {
      if (!server.waitFor(c.hangsOn, 60s)) return;
      while (child.load() == 0) std::this_thread::sleep_for(1ms);
      sentAt = std::chrono::steady_clock::now();
      sent = true;
      kill(child.load(), SIGINT);
    });
    auto r = testing::runZindra(
        {"research", "空气炸锅", "--source", "custom", "--mcp-url", server.url(), "--brain", "openrouter"}, {},
        {"HOME=" + home.dir().string(), "XDG_DATA_HOME=", "ZINDRA_OPENROUTER_KEY=sk-test",
         "ZINDRA_OPENROUTER_BASE=" + server.modelBase(), "ZINDRA_MCP_AUTH=",
         "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent-zindra-bus"},
        {}, [&](pid_t pid) { child = pid; });
    const auto endedAt = std::chrono::steady_clock::now();
    stopper.join();
    const auto stoppedIn = endedAt - sentAt;
    ASSERT_TRUE(sent) << r.err;
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(r.out.rfind("# 【不完整】Zindra brief：空气炸锅 · 马来西亚\n", 0), 0u) << r.out;
    EXPECT_TRUE(has(r.out, "> 缺口：")) << r.out;
    EXPECT_TRUE(has(r.out, c.gap)) << r.out;
    EXPECT_TRUE(has(r.out, "研究中途停止")) << r.out;
    // For the figures in bench/README.md; not a pass mark.
    std::cout << "[ stop ] " << c.phase << ": exit "
              << std::chrono::duration_cast<std::chrono::milliseconds>(stoppedIn).count() << " ms after Ctrl-C\n";
  }
}

}  // namespace
}  // namespace zindra
