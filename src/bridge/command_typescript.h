#pragma once
// The UI's command map, printed from the declarations of the commands the
// page may send: each command's arguments and answer as TypeScript, the argument records the
// commands nest, and which commands `abort_run` can stop. The build writes
// it to ui/src/host/command-map.ts (tools/command_types.cpp).
#include <string>

namespace zindra {

std::string commandMapTypeScript();

}  // namespace zindra
