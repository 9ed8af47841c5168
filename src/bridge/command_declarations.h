#pragma once
// Every bridge command, declared once: its argument record and how it runs.
// The native tables bind these to handlers (command_table.cpp, the window's
// shell commands, the loopback server); the UI's command map
// (ui/src/host/command-map.ts) is printed from those the page may send.
//
// Members are decoded in the order they are listed, so the first faulty one
// is the one a failure names.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/command_declaration.h"
#include "host/cli_runner.h"
#include "research/run_limits.h"

namespace zindra {

// ---- The host's ----

struct SecretKeyArgs {
  std::string key;
  static constexpr std::tuple fields{Field{"key", &SecretKeyArgs::key}};
};

struct SetSecretArgs {
  std::string key;
  std::string value;
  static constexpr std::tuple fields{Field{"key", &SetSecretArgs::key}, Field{"value", &SetSecretArgs::value}};
};

struct RunCliBrainArgs {
  RunCliBrainInput input;
  static constexpr std::tuple fields{Field{"input", &RunCliBrainArgs::input}};
};

struct ProbeCliArgs {
  Named<"CliKind"> kind;
  static constexpr std::tuple fields{Field{"kind", &ProbeCliArgs::kind}};
};

struct HttpFetchArgs {
  std::string url;
  std::string method;
  NamePairs headers;
  std::optional<std::string> body;
  static constexpr std::tuple fields{Field{"url", &HttpFetchArgs::url}, Field{"method", &HttpFetchArgs::method},
                                     Field{"headers", &HttpFetchArgs::headers}, Field{"body", &HttpFetchArgs::body}};
};

struct WriteFileArgs {
  std::string path;
  std::string contents;
  static constexpr std::tuple fields{Field{"path", &WriteFileArgs::path}, Field{"contents", &WriteFileArgs::contents}};
};

// ---- The history's ----

struct ListRunsArgs {
  // The newest run's view with the rows (as `newest`): the window's start
  // opens on it, one round trip instead of two.
  bool withNewest = false;
  static constexpr std::tuple fields{Field{"withNewest", &ListRunsArgs::withNewest}};
};

struct RunIdArgs {
  std::string id;
  static constexpr std::tuple fields{Field{"id", &RunIdArgs::id}};
};

struct SaveArchiveArgs {
  std::string contents;
  static constexpr std::tuple fields{Field{"contents", &SaveArchiveArgs::contents}};
};

struct CompareRunsArgs {
  std::string a;
  std::string b;
  bool pairThemes = false;
  OptionalObject<"BrainChoice"> brain;
  static constexpr std::tuple fields{Field{"a", &CompareRunsArgs::a}, Field{"b", &CompareRunsArgs::b},
                                     Field{"pairThemes", &CompareRunsArgs::pairThemes},
                                     Field{"brain", &CompareRunsArgs::brain}};
};

struct PairingEstimateArgs {
  std::string a;
  std::string b;
  OptionalObject<"BrainChoice"> brain;
  static constexpr std::tuple fields{Field{"a", &PairingEstimateArgs::a}, Field{"b", &PairingEstimateArgs::b},
                                     Field{"brain", &PairingEstimateArgs::brain}};
};

// ---- The engine's ----

struct WordPackArgs {
  Named<"Country"> country;
  std::string keyword;
  std::optional<std::string> runId;
  OptionalObject<"BrainChoice"> brain;
  static constexpr std::tuple fields{Field{"country", &WordPackArgs::country}, Field{"keyword", &WordPackArgs::keyword},
                                     Field{"runId", &WordPackArgs::runId}, Field{"brain", &WordPackArgs::brain}};
};

struct RunResearchArgs {
  std::string runId;
  std::string keyword;
  Named<"Country"> country;
  OptionalObject<"WordPack"> wordPack;
  OptionalObject<"SourceChoice"> source;
  OptionalObject<"BrainChoice"> brain;
  // Calls in flight at once; absent, the default.
  IntegerIn<1, maxParallelCalls> parallel;
  static constexpr std::tuple fields{
      Field{"runId", &RunResearchArgs::runId},      Field{"keyword", &RunResearchArgs::keyword},
      Field{"country", &RunResearchArgs::country},  Field{"wordPack", &RunResearchArgs::wordPack},
      Field{"source", &RunResearchArgs::source},    Field{"brain", &RunResearchArgs::brain},
      Field{"parallel", &RunResearchArgs::parallel}};
};

struct EstimateRunArgs {
  Named<"Country"> country;
  std::string keyword;
  OptionalObject<"WordPack"> wordPack;
  OptionalObject<"BrainChoice"> brain;
  OptionalObject<"SourceChoice"> source;
  static constexpr std::tuple fields{
      Field{"country", &EstimateRunArgs::country}, Field{"keyword", &EstimateRunArgs::keyword},
      Field{"wordPack", &EstimateRunArgs::wordPack}, Field{"brain", &EstimateRunArgs::brain},
      Field{"source", &EstimateRunArgs::source}};
};

struct AbortRunArgs {
  std::string runId;
  static constexpr std::tuple fields{Field{"runId", &AbortRunArgs::runId}};
};

// The stored run by `id`, or, for scripts, a `session` handed in whole.
struct FollowUpArgs {
  std::optional<std::string> id;
  std::string question;
  std::optional<std::string> runId;
  OptionalObject<"ResearchSession"> session;
  OptionalObject<"BrainChoice"> brain;
  static constexpr std::tuple fields{Field{"id", &FollowUpArgs::id}, Field{"question", &FollowUpArgs::question},
                                     Field{"runId", &FollowUpArgs::runId}, Field{"session", &FollowUpArgs::session},
                                     Field{"brain", &FollowUpArgs::brain}};
};

struct ProbeSourceArgs {
  std::optional<std::string> runId;
  WholeObject<"SourceChoice"> source;
  static constexpr std::tuple fields{Field{"runId", &ProbeSourceArgs::runId},
                                     Field{"source", &ProbeSourceArgs::source}};
};

struct ModelCatalogArgs {
  std::optional<std::string> runId;
  std::optional<std::string> currentId;
  // A key typed into the form and not yet saved; else the stored one.
  std::optional<std::string> apiKey;
  static constexpr std::tuple fields{Field{"runId", &ModelCatalogArgs::runId},
                                     Field{"currentId", &ModelCatalogArgs::currentId},
                                     Field{"apiKey", &ModelCatalogArgs::apiKey}};
};

struct ReportModelArgs {
  WholeObject<"ResearchSession"> session;
  static constexpr std::tuple fields{Field{"session", &ReportModelArgs::session}};
};

// ---- The window's own ----

struct SaveMarkdownArgs {
  std::string name;
  std::string contents;
  static constexpr std::tuple fields{Field{"name", &SaveMarkdownArgs::name},
                                     Field{"contents", &SaveMarkdownArgs::contents}};
};

struct OpenExternalArgs {
  std::string url;
  static constexpr std::tuple fields{Field{"url", &OpenExternalArgs::url}};
};

namespace commands {

using enum CommandRun;
using enum Stoppable;

inline constexpr CommandDeclaration<SecretKeyArgs> getSecret{"get_secret", quick, no, "string | null"};
inline constexpr CommandDeclaration<SetSecretArgs> setSecret{"set_secret", quick, no, "null"};
// A login shell looks the tools up: workers, so the quick commands behind
// them do not wait.
inline constexpr CommandDeclaration<NoArguments> detectClis{"detect_clis", worker, no, "CliPresence"};
// The tool's `--version` answer; any answer, even an empty one, is success.
inline constexpr CommandDeclaration<ProbeCliArgs> probeCli{"probe_cli", worker, no, "string"};
// For scripts (`zindra cmd`) only: the page has no use for a raw CLI run or
// an HTTP relay.
inline constexpr CommandDeclaration<RunCliBrainArgs> runCliBrain{"run_cli_brain", worker, no, "string"};
inline constexpr CommandDeclaration<HttpFetchArgs> httpFetch{
    "http_fetch", worker, no, "{ status: number; headers: [string, string][]; body: string }"};
inline constexpr CommandDeclaration<WriteFileArgs> writeFile{"write_file", quick, no, "null"};

// The history serialises its own changes, so its commands run on workers
// and never queue behind a slow quick one at start-up.
inline constexpr CommandDeclaration<ListRunsArgs> listRuns{"list_runs", worker, no, "RunList"};
inline constexpr CommandDeclaration<RunIdArgs> openRun{"open_run", worker, no, "RunView"};
inline constexpr CommandDeclaration<RunIdArgs> deleteRun{"delete_run", worker, no, "null"};
inline constexpr CommandDeclaration<RunIdArgs> exportBrief{"export_brief", worker, no, "string"};
// A number that changes whenever the history does.
inline constexpr CommandDeclaration<NoArguments> historyVersion{"history_version", worker, no, "number"};
// The history as the archive's JSON list text.
inline constexpr CommandDeclaration<NoArguments> loadArchive{"load_archive", worker, no, "string"};
inline constexpr CommandDeclaration<SaveArchiveArgs> saveArchive{"save_archive", worker, no, "null"};
inline constexpr CommandDeclaration<CompareRunsArgs> compareRuns{"compare_runs", worker, no, "ComparisonModel"};
inline constexpr CommandDeclaration<PairingEstimateArgs> estimateThemePairing{"estimate_theme_pairing", worker, no,
                                                                              "PairingEstimate"};

inline constexpr CommandDeclaration<WordPackArgs> expandWordPack{"expand_word_pack", worker, byRunId, "WordPack"};
inline constexpr CommandDeclaration<RunResearchArgs> runResearch{"run_research", worker, byRunId, "RunView"};
inline constexpr CommandDeclaration<EstimateRunArgs> estimateRun{"estimate_run", worker, no, "EstimateAnswer"};
// Quick, so that a stop never waits behind the work it stops.
inline constexpr CommandDeclaration<AbortRunArgs> abortRun{"abort_run", quick, no, "null"};
// By `id`; a script that hands in a `session` gets the session back with the
// turn appended, and nothing is recorded.
inline constexpr CommandDeclaration<FollowUpArgs> askFollowUp{"ask_follow_up", worker, byRunId, "FollowUpAnswer"};
inline constexpr CommandDeclaration<ProbeSourceArgs> probeSource{"probe_source", worker, byRunId, "ProbeResult"};
inline constexpr CommandDeclaration<ModelCatalogArgs> modelCatalog{"model_catalog", worker, byRunId, "ModelCatalog"};
inline constexpr CommandDeclaration<ReportModelArgs> reportModel{"report_model", worker, no, "ReportModel"};

// Answered by the window on its main loop (the save dialog waits for the
// user); the browser page saves by download and has only `ui_ready`.
inline constexpr CommandDeclaration<SaveMarkdownArgs> saveMarkdown{"save_markdown", caller, no, "string | null"};
inline constexpr CommandDeclaration<OpenExternalArgs> openExternal{"open_external", caller, no, "null"};
inline constexpr CommandDeclaration<NoArguments> uiReady{"ui_ready", caller, no, "null"};

// The commands the interface may send, printed into its command map.
inline constexpr std::tuple forThePage{
    getSecret,      setSecret,    detectClis,     probeCli,    writeFile,   listRuns,    openRun,
    deleteRun,      exportBrief,  historyVersion, loadArchive, saveArchive, compareRuns, estimateThemePairing,
    expandWordPack, runResearch,  estimateRun,    abortRun,    askFollowUp, probeSource, modelCatalog,
    reportModel,    saveMarkdown, openExternal,   uiReady};
inline constexpr std::tuple forScripts{runCliBrain, httpFetch};

}  // namespace commands

}  // namespace zindra
