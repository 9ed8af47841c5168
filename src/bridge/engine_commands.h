#pragma once
// The research engine's commands on the bridge: word pack, run (with its
// progress as events), stop, follow-up, source probe, model list and the
// report model. Each is a function of its JSON arguments; the ones that take
// a run id share the registry through which `abort_run` stops them. They
// fail with the one line the user reads (userMessage) and the error's code.
#include <functional>
#include <string>

#include "bridge/run_registry.h"
#include "core/json.h"

namespace zindra {

// Called from the worker that runs the command; the transport forwards it.
using EventSink = std::function<void(const std::string& name, const Json& payload)>;

class EngineCommands {
 public:
  explicit EngineCommands(EventSink events) : events_(std::move(events)) {}

  // {keyword, country, brain?, runId?} -> WordPack
  Json expandWordPack(const Json& json);
  // {runId, keyword, country, wordPack?, source?, brain?, parallel?} ->
  // ResearchSession, with "progress" events {runId, event} on the way.
  // `parallel`: calls in flight at once, 1 to 8 (default 4).
  Json runResearch(const Json& json);
  // {keyword, country, brain?, source?, wordPack?} -> what such a run would
  // take, for the countdown before it; runs nothing.
  Json estimateRun(const Json& json);
  // {runId} -> null
  Json abortRun(const Json& json);
  // {session, question, brain?, runId?} -> the session with the turn appended
  Json askFollowUp(const Json& json);
  // {source} -> ProbeResult
  Json probeSource(const Json& json);
  // {currentId?, apiKey?, runId?} -> the picker's groups, default and count;
  // on any failure but a stop, the built-in list with the error line.
  Json modelCatalog(const Json& json);
  // {session} -> ReportModel
  Json reportModel(const Json& json);

 private:
  RunRegistry runs_;
  EventSink events_;
};

}  // namespace zindra
