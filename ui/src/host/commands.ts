// Every bridge command the interface may send: its wire name, the type of its
// arguments and the type of its result. The native command table is the
// other half of this map; the two are kept in step by the browser tests,
// which drive every command through a real `zindra serve`.
import type {
  BrainChoice,
  CliPresence,
  EstimateAnswer,
  EstimateRunArgs,
  FollowUpAnswer,
  HttpFetchOut,
  ModelCatalog,
  ProbeResult,
  ReportModel,
  RunCliBrainInput,
  RunList,
  RunView,
  SourceChoice,
} from "../model/engine";
import type { ComparisonModel, PairingEstimate } from "../model/compare";
import type { Country, ProgressEvent, ResearchSession, WordPack } from "../model/records";

export type SecretName = "openrouter_key" | "tikhub_key" | "custom_mcp_auth";

type NoArgs = Record<string, never>;

export interface CommandMap {
  get_secret: { args: { key: SecretName }; result: string | null };
  set_secret: { args: { key: SecretName; value: string }; result: null };
  detect_clis: { args: NoArgs; result: CliPresence };
  run_cli_brain: { args: { input: RunCliBrainInput }; result: string };
  http_fetch: {
    args: { url: string; method: string; headers: [string, string][]; body: string | null };
    result: HttpFetchOut;
  };
  load_archive: { args: NoArgs; result: string };
  save_archive: { args: { contents: string }; result: null };

  list_runs: { args: NoArgs; result: RunList };
  open_run: { args: { id: string }; result: RunView };
  delete_run: { args: { id: string }; result: null };
  export_brief: { args: { id: string }; result: string };
  history_version: { args: NoArgs; result: number };
  compare_runs: {
    args: { a: string; b: string; pairThemes?: boolean; brain?: BrainChoice };
    result: ComparisonModel;
  };
  estimate_theme_pairing: { args: { a: string; b: string; brain: BrainChoice }; result: PairingEstimate };

  expand_word_pack: {
    args: { runId?: string; keyword: string; country: Country; brain: BrainChoice };
    result: WordPack;
  };
  run_research: {
    args: {
      runId: string;
      keyword: string;
      country: Country;
      brain: BrainChoice;
      source: SourceChoice;
      wordPack?: WordPack;
      // Calls in flight at once, 1 to 8; the native default is 4.
      parallel?: number;
    };
    result: RunView;
  };
  estimate_run: { args: EstimateRunArgs; result: EstimateAnswer };
  abort_run: { args: { runId: string }; result: null };
  ask_follow_up: {
    args: { runId?: string; id: string; question: string; brain: BrainChoice };
    result: FollowUpAnswer;
  };
  probe_source: { args: { runId?: string; source: SourceChoice }; result: ProbeResult };
  model_catalog: { args: { runId?: string; apiKey?: string; currentId?: string }; result: ModelCatalog };
  report_model: { args: { session: ResearchSession }; result: ReportModel };

  // The desktop window's own commands.
  save_markdown: { args: { name: string; contents: string }; result: string | null };
  open_external: { args: { url: string }; result: null };
  ui_ready: { args: NoArgs; result: null };
}

export type CommandName = keyof CommandMap;
export type ArgsOf<N extends CommandName> = CommandMap[N]["args"];
export type ResultOf<N extends CommandName> = CommandMap[N]["result"];

// The commands that take a run id, which `abort_run` can stop while they run.
export type CancellableName = {
  [N in CommandName]: "runId" extends keyof ArgsOf<N> ? N : never;
}[CommandName];

export interface ProgressNotice {
  runId: string;
  event: ProgressEvent;
}
