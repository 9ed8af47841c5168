#pragma once
// The desktop application: one window showing the embedded interface.
#include <optional>
#include <string>

namespace zindra {

struct DesktopOptions {
  // Write a PNG of the window here once the interface reports ready, then
  // exit.
  std::optional<std::string> screenshotPath;
};

// Runs until the window is closed and returns the exit status. With
// ZINDRA_SMOKE=1 it exits as soon as the interface reports ready, printing
// "ready in N ms" (counted from process start). Failures to start print
// "error while running Zindra: <reason>" and return 1.
int runDesktopApp(const DesktopOptions& options);

}  // namespace zindra
