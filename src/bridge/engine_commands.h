#pragma once
// The research engine's commands on the bridge: word pack, run (with its
// progress as events), stop, follow-up, source probe, model list and the
// report model. All but the stop run on workers.
#include <functional>
#include <string>

#include "bridge/dispatcher.h"
#include "core/json.h"

namespace zindra {

// Called from the worker that runs the command; the transport forwards it.
using EventSink = std::function<void(const std::string& name, const Json& payload)>;

void addEngineCommands(CommandTable& table, EventSink events);

}  // namespace zindra
