// The one module that calls the transport: one function per bridge command,
// with the wire names of its arguments and the type of its result.
import type {
  BrainChoice,
  CliPresence,
  HttpFetchOut,
  ModelCatalog,
  ProbeResult,
  ReportModel,
  SourceChoice,
} from "../model/engine";
import type { Country, ProgressEvent, ResearchSession, WordPack } from "../model/records";
import type { Transport, TransportKind } from "./transport";

export type SecretName = "openrouter_key" | "tikhub_key" | "custom_mcp_auth";

export interface ResearchArgs {
  runId: string;
  keyword: string;
  country: Country;
  brain: BrainChoice;
  source: SourceChoice;
}

export interface ProgressNotice {
  runId: string;
  event: ProgressEvent;
}

export interface Bridge {
  readonly kind: TransportKind;

  getSecret(args: { key: SecretName }): Promise<string | null>;
  setSecret(args: { key: SecretName; value: string }): Promise<null>;
  detectClis(args: Record<string, never>): Promise<CliPresence>;
  httpFetch(args: {
    url: string;
    method: string;
    headers: [string, string][];
    body: string | null;
  }): Promise<HttpFetchOut>;
  loadArchive(args: Record<string, never>): Promise<string>;
  saveArchive(args: { contents: string }): Promise<null>;

  runResearch(args: ResearchArgs): Promise<ResearchSession>;
  abortRun(args: { runId: string }): Promise<null>;
  reportModel(args: { session: ResearchSession }): Promise<ReportModel>;
  modelCatalog(args: { apiKey?: string; currentId?: string }): Promise<ModelCatalog>;
  probeSource(args: { source: SourceChoice }): Promise<ProbeResult>;
  expandWordPack(args: { keyword: string; country: Country; brain: BrainChoice }): Promise<WordPack>;
  askFollowUp(args: { session: ResearchSession; question: string; brain: BrainChoice }): Promise<string>;

  // Desktop window only.
  saveMarkdown(args: { name: string; contents: string }): Promise<string | null>;
  openExternal(args: { url: string }): Promise<null>;
  uiReady(args: Record<string, never>): Promise<null>;

  // `run_research` reports its progress as "progress" events tagged with its run id.
  onProgress(listener: (notice: ProgressNotice) => void): () => void;
}

function isProgressNotice(payload: unknown): payload is ProgressNotice {
  if (typeof payload !== "object" || payload === null) return false;
  const { runId, event } = payload as { runId?: unknown; event?: unknown };
  if (typeof runId !== "string" || typeof event !== "object" || event === null) return false;
  const { phase, message } = event as { phase?: unknown; message?: unknown };
  return typeof phase === "string" && typeof message === "string";
}

export function createBridge(transport: Transport): Bridge {
  // The native side checks every argument and answers in the documented
  // shapes, so results are taken at their declared types.
  const command =
    <A extends object, R>(name: string) =>
    (args: A) =>
      transport.call(name, args) as Promise<R>;

  return {
    kind: transport.kind,
    getSecret: command("get_secret"),
    setSecret: command("set_secret"),
    detectClis: command("detect_clis"),
    httpFetch: command("http_fetch"),
    loadArchive: command("load_archive"),
    saveArchive: command("save_archive"),
    runResearch: command("run_research"),
    abortRun: command("abort_run"),
    reportModel: command("report_model"),
    modelCatalog: command("model_catalog"),
    probeSource: command("probe_source"),
    expandWordPack: command("expand_word_pack"),
    askFollowUp: command("ask_follow_up"),
    saveMarkdown: command("save_markdown"),
    openExternal: command("open_external"),
    uiReady: command("ui_ready"),
    onProgress: (listener) =>
      transport.subscribe("progress", (payload) => {
        if (isProgressNotice(payload)) listener(payload);
      }),
  };
}
