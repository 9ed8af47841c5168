#include "app/serve_command.h"

#include <CLI/CLI.hpp>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <iostream>
#include <optional>
#include <thread>

#include "app/browser_launch.h"
#include "app/loopback_server.h"
#include "app/opener_page.h"
#include "host/child_process.h"
#include "core/text.h"
#include "host/host_shutdown.h"

namespace zindra {

namespace {

const char browserHint[] = "请手动在浏览器里打开上面的地址。";

// From the stop signal to the end of the process, whatever the clients and
// the commands in flight are doing.
constexpr auto windDownTime = std::chrono::milliseconds(800);

// Reports a browser launcher that has ended unsuccessfully; answers whether
// it has ended.
bool collectBrowserLauncher(pid_t launcher) {
  int status = 0;
  if (waitpid(launcher, &status, WNOHANG) != launcher) return false;
  if (!exitedWithSuccess(status)) std::cerr << "zindra serve: xdg-open 没能打开浏览器。" << browserHint << "\n";
  return true;
}

}  // namespace

CLI::App* addServeCommand(CLI::App& app, ServeCommandOptions& options) {
  CLI::App* serve = app.add_subcommand("serve", "Serve the interface to your browser on 127.0.0.1");
  serve->add_option("--port", options.port, "Port on 127.0.0.1; 0 picks a free one")
      ->check(CLI::Validator(
          [](std::string& value) -> std::string {
            if (!value.empty() && value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos &&
                std::stoi(value) <= 65535) {
              return {};
            }
            return "端口只能是 0 到 65535 的整数，收到的是" + quotedInput(value) + "。";
          },
          "0-65535"))
      ->capture_default_str();
  serve->add_flag("--no-open", options.noOpen, "Only print the address; do not open the browser");
  return serve;
}

int runServeCommand(const ServeCommandOptions& options) {
  // Blocked here, before any thread exists, so every thread inherits the
  // mask and the signals wait for sigwait below.
  sigset_t signals;
  sigemptyset(&signals);
  for (int number : {SIGINT, SIGTERM, SIGCHLD}) sigaddset(&signals, number);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::optional<LoopbackServer> server;
  try {
    server.emplace(options.port);
  } catch (const std::exception& e) {
    std::cerr << "zindra serve: " << e.what() << "\n";
    return 1;
  }
  server->start();
  std::cout << server->address() << std::endl;
  std::cerr << "Zindra 在 http://127.0.0.1:" << server->port() << "/ 上运行，按 Ctrl-C 停止。\n";

  std::optional<OpenerPage> page;
  std::optional<pid_t> launcher;
  if (!options.noOpen) {
    try {
      page.emplace(server->address(), server->port());
      launcher = startBrowser(page->path().string());
    } catch (const std::exception& e) {
      std::cerr << "zindra serve: 没能打开浏览器（" << e.what() << "）。" << browserHint << "\n";
    }
  }

  for (;;) {
    int received = 0;
    if (sigwait(&signals, &received) != 0) continue;
    if (received != SIGCHLD) break;
    if (launcher && collectBrowserLauncher(*launcher)) launcher.reset();
  }

  std::cerr << "正在停止…\n";
  // Tools still running are killed with everything they started and their
  // working directories go, so none outlives the server holding a browser's
  // connection or a prompt.
  hostShutdown().fire();
  server->stop();
  page.reset();
  auto woundDown = std::async(std::launch::async, [&server] { server.reset(); });
  if (woundDown.wait_for(windDownTime) != std::future_status::ready) {
    // As when the window closes: what is still in flight (a model's answer
    // on its way, a client that does not read) is abandoned, not awaited.
    std::cerr << "进行中的命令已放弃。\n";
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(0);
  }
  woundDown.get();
  return 0;
}

}  // namespace zindra
