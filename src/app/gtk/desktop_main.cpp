// zindra-desktop: the window program that `zindra` starts without a
// sub-command. Kept apart from zindra so that terminal commands never load
// GTK and WebKitGTK.
#include <CLI/CLI.hpp>

#include "app/gtk/desktop_app.h"

int main(int argc, char** argv) {
  CLI::App app{"Zindra desktop window"};
  zindra::DesktopOptions options;
  app.add_option("--screenshot", options.screenshotPath, "Write a PNG of the window once it is ready, then exit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  return zindra::runDesktopApp(options);
}
