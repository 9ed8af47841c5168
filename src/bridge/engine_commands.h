#pragma once
// The research engine's commands on the bridge: word pack, run (with its
// progress as events), stop, follow-up, source probe, model list and the
// report model. Each is a function of its JSON arguments; the ones that take
// a run id share the registry through which `abort_run` stops them. They
// fail with the one line the user reads (userMessage) and the error's code.
#include <functional>
#include <memory>
#include <string>

#include "bridge/command_declarations.h"
#include "bridge/run_history.h"
#include "bridge/run_registry.h"
#include "core/json.h"

namespace zindra {

// Called from the worker that runs the command; the transport forwards it.
using EventSink = std::function<void(const std::string& name, const Json& payload)>;

class EngineCommands {
 public:
  EngineCommands(EventSink events, std::shared_ptr<RunHistory> history)
      : events_(std::move(events)), history_(std::move(history)) {}

  // {keyword, country, brain?, runId?} -> WordPack
  Json expandWordPack(const WordPackArgs& args);
  // {runId, keyword, country, wordPack?, source?, brain?, parallel?} -> the
  // recorded run's view (see runView), with "progress" events {runId, event}
  // on the way. `parallel`: calls in flight at once, 1 to 8 (default 4). A
  // stopped run is recorded too; one the history could not take carries
  // `recordError`.
  Json runResearch(const RunResearchArgs& args);
  // {keyword, country, brain?, source?, wordPack?} -> what such a run would
  // take, for the countdown before it; runs nothing.
  Json estimateRun(const EstimateRunArgs& args);
  // {runId} -> null
  Json abortRun(const AbortRunArgs& args);
  // {id, question, brain?, runId?} -> {answer, report}: the stored run asked,
  // the turn appended and the run moved to the top of the history.
  // {session, question, brain?, runId?} -> the session with the turn appended,
  // for scripts; nothing is recorded.
  Json askFollowUp(const FollowUpArgs& args);
  // {source, runId?} -> ProbeResult; a stop reaches the handshake and the
  // tool listing in flight.
  Json probeSource(const ProbeSourceArgs& args);
  // {currentId?, apiKey?, runId?} -> the picker's groups, default and count;
  // on any failure but a stop, the built-in list with the error line.
  Json modelCatalog(const ModelCatalogArgs& args);
  // {session} -> ReportModel
  Json reportModel(const ReportModelArgs& args);

 private:
  RunRegistry runs_;
  EventSink events_;
  std::shared_ptr<RunHistory> history_;
};

}  // namespace zindra
