// What the UI names when it asks the native engine for work, and the shapes
// of the engine's answers other than the research records.
import type {
  AngleItem,
  Country,
  NumberCheckResult,
  ObstacleItem,
  QuoteCheckResult,
  RunCost,
  RunEstimate,
  SessionMessage,
  TermCoverage,
  VideoCoverage,
  WordPack,
} from "./records";

export type CliKind = "grok" | "claude" | "codex";

// `apiKey` and `authorization` carry a key the user has typed into a form and
// not yet saved; without them the native side reads the stored secret.
export type BrainChoice =
  | { kind: "demo" }
  | { kind: "openrouter"; model: string; apiKey?: string }
  | { kind: "cli"; cli: CliKind };

export type SourceChoice =
  | { kind: "mock" }
  | { kind: "tikhub"; apiKey?: string }
  | { kind: "custom"; url: string; authorization?: string };

export interface CliPresence {
  grok: boolean;
  claude: boolean;
  codex: boolean;
}

export interface ModelEntry {
  id: string;
  name: string;
  label: string;
  author: string;
  alias: boolean;
  free: boolean;
  promptPerToken: number;
  completionPerToken: number;
  contextLength: number;
}

export interface ModelGroup {
  label: string;
  models: ModelEntry[];
}

export interface ModelCatalog {
  groups: ModelGroup[];
  defaultModel: string;
  // How many models the groups hold.
  count: number;
  error?: string;
}

export interface ProbeFinding {
  capability: "searchWithRegion" | "videoDetail" | "commentsPaged";
  ok: boolean;
  toolName?: string;
  detail: string;
}

export interface ProbeResult {
  ok: boolean;
  sourceId: string;
  findings: ProbeFinding[];
  toolCount: number;
  blockedReason?: string;
}

export interface ReportStats {
  plays: number;
  likes: number;
  commentsListed: number;
  commentsPulled: number;
  videoCount: number;
}

export interface ReportVideo {
  id: string;
  title: string;
  playCount: number;
  likeCount: number;
  commentCount: number;
  likeRate: number;
  // The video's share address, when the source gave one.
  url?: string;
}

export interface LanguageCount {
  key: string;
  label: string;
  count: number;
}

export interface EfficiencyCallout {
  title: string;
  likeRate: number;
  playCount: number;
}

export interface ReportModel {
  keyword: string;
  countryLabel: string;
  incomplete: boolean;
  gaps: string[];
  sortRule: string;
  verdict: string;
  heatHeadline: string;
  heatNote: string;
  stats: ReportStats;
  whyHitHeadline: string;
  whyHitPoints: string[];
  languages: LanguageCount[];
  obstacles: ObstacleItem[];
  contentWants: ObstacleItem[];
  angles: AngleItem[];
  videos: ReportVideo[];
  efficiency?: EfficiencyCallout;
  demo: boolean;
  quoteCheck?: QuoteCheckResult;
  // The figures of the angles and obstacles as the model wrote them; the
  // obstacles above carry them only as far as the sample supports them.
  numberCheck?: NumberCheckResult;
  coverage?: ReportCoverage;
  cost?: ReportCost;
  // The brief as the first message, then the follow-up turns.
  messages: SessionMessage[];
}

// A run as the window shows it: `run_research` and `open_run` answer this;
// the session itself stays on the native side.
export interface RunView {
  id: string;
  savedAt: number;
  keyword: string;
  country: Country;
  wordPack: WordPack;
  demo: boolean;
  report: ReportModel;
  // Set when the history could not take the run (a read-only folder, a full
  // disk): why. The run still shows and can be asked and saved.
  recordError?: string;
}

// One row of the history drawer.
export interface RunRow {
  id: string;
  savedAt: number;
  keyword: string;
  country: Country;
  demo: boolean;
  incomplete: boolean;
  videoCount: number;
}

export interface RunList {
  runs: RunRow[];
  // Changes whenever the history does, here or through another window.
  version: number;
  // Lines for the activity log: an import, a damaged file set aside.
  notices: string[];
  // Asked for with `withNewest` (the start-up's read): the first run's view,
  // left out when it would not open.
  newest?: RunView;
}

export interface FollowUpAnswer {
  answer: string;
  report: ReportModel;
  recordError?: string;
}

// The stored coverage with what the view shows beside the numbers.
export interface ReportCoverage {
  terms: (TermCoverage & { outcomeLabel: string })[];
  videos: (VideoCoverage & { title: string; stopLabel: string })[];
  pendingVideos: string[];
  summary: string;
}

export interface ReportCost extends RunCost {
  summary: string;
  estimateSummary?: string;
}

// `estimate_run`'s answer: the estimate and its line, worded natively.
export interface EstimateAnswer extends RunEstimate {
  summary: string;
}

// Sent during `run_research` once the search has found videos: the
// estimate narrowed to the calls made and the videos found.
export interface EstimateNotice {
  runId: string;
  videos: number;
  summary: string;
}
