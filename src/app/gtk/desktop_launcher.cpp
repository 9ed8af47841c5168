/*
 * Finds the running executable through /proc/self/exe and replaces the process with the sibling
 * program, turning the options back into arguments.
 */
#include "app/gtk/desktop_launcher.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace zindra {

namespace {

constexpr const char* desktopProgram = "zindra-desktop";

}  // namespace

int launchDesktopApp(const DesktopOptions& options) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::cerr << "error while running Zindra: cannot find the program's own directory: " << error.message() << "\n";
    return 1;
  }
  std::string program = (self.parent_path() / desktopProgram).string();
  std::vector<std::string> args{program};
  if (options.screenshotPath) {
    args.push_back("--screenshot");
    args.push_back(*options.screenshotPath);
  }
  std::vector<char*> argv;
  // execv wants mutable, null-terminated pointers; these point into the strings of args, so args
  // must not change from here on.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // A successful execv discards unflushed stream buffers along with the old process image.
  std::cout.flush();
  ::execv(program.c_str(), argv.data());
  std::cerr << "error while running Zindra: cannot start " << program << ": " << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace zindra
