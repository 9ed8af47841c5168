#pragma once

namespace zindra {

// The terminal front door: parses the sub-command and runs it.
int runCli(int argc, char** argv);

}  // namespace zindra
