// The history's native side at real sizes, each step as the bridge answers
// it: a finished run recorded at the top of a full history (secrets masked,
// the session written as JSON, one transaction) and the answer the window
// gets, the drawer's rows, and a run reopened with its report model. Each
// history is an archive imported as a first start imports archive.json:
// full ones from bench/archive_gen.mjs, and the one run of
// bench/large_session.mjs (200 videos × 500 comments), which is only opened.
//
//   history_bench ARCHIVE.json... [--benchmark_...]
//
// Every record looks the stored keys up (three secret-store look-ups): run
// it under tests/scripts/with_keyring.sh to count real ones.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/command_outcome.h"
#include "bridge/history_commands.h"
#include "bridge/run_history.h"
#include "assembly/stored_keys.h"
#include "core/json.h"
#include "core/json_text.h"
#include "history/history_store.h"
#include "report/report_model.h"
#include "research/quote_check.h"

using namespace zindra;
namespace fs = std::filesystem;

namespace {

struct BenchHistory {
  std::string name;  // e.g. "30x10x300": runs × videos × comments per video
  fs::path directory;
  std::shared_ptr<RunHistory> runs;
  std::unique_ptr<HistoryCommands> commands;
  ResearchSession sample;  // recorded again and again under new ids
  bool full = false;       // holds historyLimit runs
};

fs::path freshDirectory() {
  std::string pattern = (fs::temp_directory_path() / "zindra-history-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder in " + pattern);
  return pattern;
}

std::string sizeName(std::size_t runCount, const ResearchSession& session) {
  const std::size_t comments = session.commentsByVideo.empty() ? 0 : session.commentsByVideo.front().second.size();
  return std::to_string(runCount) + "x" + std::to_string(session.videos.size()) + "x" + std::to_string(comments);
}

// The archive imported into a fresh data folder, as on a first start.
std::unique_ptr<BenchHistory> importedHistory(const fs::path& archive) {
  auto history = std::make_unique<BenchHistory>();
  history->directory = freshDirectory();
  history->runs = std::make_shared<RunHistory>(std::make_shared<HistoryStore>(history->directory));
  history->commands = std::make_unique<HistoryCommands>(history->runs);
  fs::copy_file(archive, history->directory / "archive.json");
  HistoryStore& store = history->runs->store();
  const std::vector<RunRow> rows = store.list();
  for (const std::string& notice : store.takeNotices()) std::cerr << archive.string() << ": " << notice << "\n";
  if (rows.empty()) throw std::runtime_error(archive.string() + " gave no runs");
  history->sample = history->runs->open(rows.front().id).session;
  // A run's end checks its brief's quotes, as the sample's (generated) run did not.
  history->sample.quoteCheck = checkBriefQuotes(history->sample);
  history->name = sizeName(rows.size(), history->sample);
  history->full = rows.size() == static_cast<std::size_t>(historyLimit);
  // A first record waits for the file's check, after which opening a run
  // keeps its view: the newest run is opened as a later start opens it.
  ResearchSession probe = history->sample;
  probe.id = "research_bench_probe";
  if (auto [kept, error] = history->runs->record(std::move(probe)); error) throw std::runtime_error(*error);
  history->runs->remove("research_bench_probe");
  history->runs->openView(rows.front().id);
  return history;
}

// The text the bridge sends for a command's value.
std::string answerText(Json value) { return compactJson(replyEnvelope(CommandOutcome{std::move(value)})); }

std::string newestId(BenchHistory& history) { return history.runs->store().list().front().id; }

// A new run each time, so the history stays full and every record cuts the
// oldest run.
template <typename AfterRecord>
void recordRuns(benchmark::State& state, BenchHistory& history, AfterRecord&& after) {
  int serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResearchSession session = history.sample;
    session.id = "research_bench_new_" + std::to_string(serial++);
    state.ResumeTiming();
    auto [kept, error] = history.runs->record(std::move(session));
    if (error) {
      state.SkipWithError(error->c_str());
      break;
    }
    after(kept);
  }
}

void registerFor(BenchHistory& history) {
  const std::string& name = history.name;
  auto* h = &history;
  if (history.full) {
    // A record writes the session's text on a second thread, which the
    // CPU time of this one does not count: read the wall time.
    benchmark::RegisterBenchmark(("Record/" + name).c_str(), [h](benchmark::State& state) {
      recordRuns(state, *h, [](const KeptRun& kept) { benchmark::DoNotOptimize(kept); });
    })->UseRealTime();
    // Of a record, the session's text (written on the second thread).
    benchmark::RegisterBenchmark(("Record.SessionText/" + name).c_str(), [h](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(compactJsonOf(h->sample));
    });
    // What run_research does from the run's end to its answer.
    benchmark::RegisterBenchmark(("RecordAndAnswer/" + name).c_str(), [h](benchmark::State& state) {
      recordRuns(state, *h, [](const KeptRun& kept) { benchmark::DoNotOptimize(answerText(kept.view)); });
    })->UseRealTime();
    benchmark::RegisterBenchmark(("ListRuns/" + name).c_str(), [h](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(answerText(h->commands->listRuns(ListRunsArgs{})));
    });
  }
  benchmark::RegisterBenchmark(("OpenRun/" + name).c_str(), [h](benchmark::State& state) {
    const RunIdArgs args{newestId(*h)};
    for (auto _ : state) benchmark::DoNotOptimize(answerText(h->commands->openRun(args)));
  });
  // open_run of a run without a current view (imported, or drawn by an
  // earlier version) in its steps: the stored text read, read back as a
  // session, the report model built, and the run's view (that model and the
  // run's marks) written as the answer.
  benchmark::RegisterBenchmark(("OpenRun.Read/" + name).c_str(), [h](benchmark::State& state) {
    const std::string id = newestId(*h);
    for (auto _ : state) benchmark::DoNotOptimize(h->runs->store().find(id));
  });
  benchmark::RegisterBenchmark(("OpenRun.Parse/" + name).c_str(), [h](benchmark::State& state) {
    const std::string text = h->runs->store().find(newestId(*h))->session;
    for (auto _ : state) benchmark::DoNotOptimize(sessionFromJson(parseJson(text)));
  });
  benchmark::RegisterBenchmark(("OpenRun.Model/" + name).c_str(), [h](benchmark::State& state) {
    const KeptRun kept = h->runs->open(newestId(*h));
    for (auto _ : state) benchmark::DoNotOptimize(buildReportModel(kept.session));
  });
  benchmark::RegisterBenchmark(("OpenRun.Answer/" + name).c_str(), [h](benchmark::State& state) {
    const KeptRun kept = h->runs->open(newestId(*h));
    for (auto _ : state) benchmark::DoNotOptimize(answerText(runView(kept.session, kept.savedAt)));
  });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " ARCHIVE.json... [--benchmark_...]\n"
              << "(archives from bench/archive_gen.mjs and bench/large_session.mjs)\n";
    return 2;
  }
  std::vector<std::unique_ptr<BenchHistory>> histories;
  int status = 0;
  try {
    for (int i = 1; i < argc; ++i) {
      histories.push_back(importedHistory(argv[i]));
      registerFor(*histories.back());
    }
    // The look-ups every record makes for the stored keys' values.
    benchmark::RegisterBenchmark("StoredKeyValues", [](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(storedKeyValues());
    });
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& error) {
    std::cerr << "history_bench: " << error.what() << "\n";
    status = 1;
  }
  for (auto& history : histories) {
    const fs::path directory = history->directory;
    history.reset();
    fs::remove_all(directory);
  }
  benchmark::Shutdown();
  return status;
}
