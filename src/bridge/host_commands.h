#pragma once
#include "bridge/dispatcher.h"

namespace zindra {

// The host's own commands: secrets, local CLIs, the HTTP relay and files.
// `offerWriteFile` is false where saving is the browser's download instead.
void addHostCommands(CommandTable& table, bool offerWriteFile = true);

}  // namespace zindra
