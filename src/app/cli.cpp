#include "app/cli.h"

namespace zindra {
int runCli(int, char**) { return 0; }
}  // namespace zindra
