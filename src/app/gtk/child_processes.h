#pragma once
// The processes this one has started and that are still running.
#include <sys/types.h>

#include <vector>

namespace zindra {

// Children of every thread of this process, leaving out those that have
// ended but not yet been reaped. Empty where the kernel does not list
// children.
std::vector<pid_t> runningChildren();

}  // namespace zindra
