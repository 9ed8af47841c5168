#pragma once

namespace CLI {
class App;
}

namespace zindra {

struct ServeCommandOptions {
  int port = 0;  // 0: any free port
  bool noOpen = false;
};

CLI::App* addServeCommand(CLI::App& app, ServeCommandOptions& options);

// Serves the UI on 127.0.0.1 until SIGINT or SIGTERM. The address, token
// included, is the only thing written to stdout; notes go to stderr. Answers
// 0 after a clean stop, 1 when the server cannot start.
int runServeCommand(const ServeCommandOptions& options);

}  // namespace zindra
