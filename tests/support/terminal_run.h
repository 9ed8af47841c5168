#pragma once
// Runs the zindra binary as someone at a terminal would: its standard output
// and error each on a pseudo-terminal of their own, in raw mode so that the
// bytes arrive as the program wrote them.
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace zindra::testing {

BinaryResult runZindraOnTerminals(const std::vector<std::string>& args);

}  // namespace zindra::testing
