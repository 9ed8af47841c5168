// Build step: prints the UI's command map from the native command
// declarations into the file named by its one argument.
#include <fstream>
#include <iostream>

#include "bridge/command_typescript.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zindra_command_types <output.ts>\n";
    return 2;
  }
  try {
    const std::string text = zindra::commandMapTypeScript();
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    if (!out.flush()) {
      std::cerr << "zindra_command_types: cannot write " << argv[1] << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "zindra_command_types: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
