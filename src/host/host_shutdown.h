#pragma once
// The stop of everything the host has started, for a program about to end:
// once fired, running tools are killed with their process groups and no new
// one starts, so that none outlives the program or keeps its working
// directory.
#include "core/cancel.h"

namespace zindra {

CancelToken& hostShutdown();

}  // namespace zindra
