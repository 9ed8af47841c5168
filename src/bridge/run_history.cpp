/*
 * Keeps finished runs in two places: the history store, and unrecorded_ for those the store
 * refused. Recording masks secrets, builds the view and tries the store; opening looks in
 * unrecorded_ first and then in the store. The mutex guards only the map, and store calls are made
 * without holding it.
 */
#include "bridge/run_history.h"

#include <chrono>
#include <future>

#include "assembly/stored_keys.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/json_text.h"
#include "history/session_secrets.h"
#include "report/report_model.h"

namespace zindra {

namespace {

double nowMs() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

[[noreturn]] void notFound() {
  throw ZindraError("run_not_found", "本地历史里没有这场研究了（可能已删掉，或被挤出最近 30 场）。");
}

}  // namespace

std::pair<KeptRun, std::optional<std::string>> RunHistory::record(ResearchSession session) {
  // Must come first: the stored text, the view and the copy kept in memory are all made from this
  // masked session.
  redactSessionSecrets(session, storedKeyValues());
  KeptRun run{std::move(session), nowMs(), nullptr};
  // The session's text and its report are each a good part of a record and
  // need nothing of each other: the text is written on a second core.
  std::future<std::string> sessionText =
      std::async(std::launch::async, [&session = run.session] { return compactJsonOf(session); });
  // Both threads only read run.session, which must not be changed or moved before get(). Should
  // this throw, the future's destructor waits for the task, so its reference to the session stays
  // good.
  run.view = runView(run.session, run.savedAt);
  StoredRun stored{runRowOf(run.session, run.savedAt), sessionText.get(),
                   StoredView{reportModelFormat, compactJson(run.view)}};
  try {
    store_->record(stored);
  } catch (...) {
    std::lock_guard lock(mutex_);
    // A copy, since run itself is moved into the answer below.
    unrecorded_[run.session.id] = run;
    return {std::move(run), userMessage(std::current_exception())};
  }
  std::lock_guard lock(mutex_);
  // Drops a copy left by an earlier failure, which would otherwise go on hiding the stored run
  // from open and openView.
  unrecorded_.erase(run.session.id);
  return {std::move(run), std::nullopt};
}

KeptRun RunHistory::open(const std::string& id) {
  {
    std::lock_guard lock(mutex_);
    if (auto kept = unrecorded_.find(id); kept != unrecorded_.end()) return kept->second;
  }
  std::optional<StoredRun> stored = store_->find(id);
  if (!stored) notFound();
  return KeptRun{sessionFromJson(parseJson(stored->session)), stored->row.savedAt, nullptr};
}

Json RunHistory::openView(const std::string& id) {
  {
    std::lock_guard lock(mutex_);
    if (auto kept = unrecorded_.find(id); kept != unrecorded_.end()) return kept->second.view;
  }
  auto found = store_->findView(id);
  if (!found) notFound();
  // Two levels of absence: no result at all means no such run, while an empty view means the run
  // exists and its view has still to be built.
  const std::optional<StoredView>& view = found->second;
  if (view && view->format == reportModelFormat) return parseJson(view->json);
  // Imported from an archive, or written by a version that drew reports
  // differently: built from the session once, and kept for next time.
  const KeptRun run = open(id);
  Json built = runView(run.session, run.savedAt);
  store_->keepView(id, run.savedAt, StoredView{reportModelFormat, compactJson(built)});
  return built;
}

bool RunHistory::remove(const std::string& id) {
  bool removed = false;
  {
    std::lock_guard lock(mutex_);
    removed = unrecorded_.erase(id) > 0;
  }
  // The store is asked first on purpose: with removed on the left, a true value would skip the
  // store and leave its record behind.
  return store_->remove(id) || removed;
}

Json runView(const ResearchSession& session, double savedAt) {
  return Json{
      {"id", session.id},
      {"savedAt", jsNumber(savedAt)},
      {"keyword", session.keyword},
      {"country", session.country},
      {"wordPack", toJson(session.wordPack)},
      {"demo", isDemoSession(session)},
      {"report", toJson(buildReportModel(session))},
  };
}

}  // namespace zindra
