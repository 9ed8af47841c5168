// The research records as the native engine sends them. Sessions read back
// from the history may lack the newer members, so readers treat an absent
// text as empty and an absent list as empty.

export type Country = "MY" | "SG";
export type TermLanguage = "zh" | "en" | "ms";

export interface VideoRecord {
  id: string;
  title: string;
  caption: string;
  author: string;
  authorId?: string;
  playCount: number;
  likeCount: number;
  commentCount: number;
  shareCount?: number;
  createTime: number;
  url?: string;
  matchedKeyword: string;
}

export interface CommentRecord {
  id: string;
  videoId: string;
  text: string;
  likeCount: number;
  isPinned: boolean;
  authorLiked: boolean;
}

export interface WordPackTerm {
  term: string;
  lang: TermLanguage;
  kept: boolean;
  droppedReason?: string;
}

export interface WordPack {
  input: string;
  country: Country;
  terms: WordPackTerm[];
}

export interface CommentTheme {
  theme: string;
  count: number;
  quote: string;
}

export interface CommentDigest {
  videoId: string;
  captionLanguage: string;
  hook: string;
  commentThemes: CommentTheme[];
  obstacles: string[];
}

export interface ObstacleItem {
  theme: string;
  videoHits: number;
  videoTotal: number;
  commentCount: number;
  quote: string;
  kind: "buy" | "content";
}

export interface AngleItem {
  title: string;
  do: string;
  evidence: string;
  quote: string;
}

export interface Brief {
  incomplete: boolean;
  gaps: string[];
  heat: string;
  whyHit: string;
  commentCross: string;
  angles: string;
  markdown: string;
  sortRule: string;
  verdict?: string;
  heatHeadline?: string;
  whyHitHeadline?: string;
  whyHitPoints?: string[];
  obstacles?: ObstacleItem[];
  angleItems?: AngleItem[];
}

export interface SessionMessage {
  role: "assistant" | "user";
  content: string;
}

export interface ResearchSession {
  id: string;
  country: Country;
  keyword: string;
  wordPack: WordPack;
  videos: VideoRecord[];
  commentsByVideo: Record<string, CommentRecord[]>;
  digests: CommentDigest[];
  brief: Brief;
  messages: SessionMessage[];
  dataMode?: "demo" | "live";
  sourceId?: string;
  // The run's evidence; sessions from before it was kept lack it.
  quoteCheck?: QuoteCheckResult;
  numberCheck?: NumberCheckResult;
  coverage?: RunCoverage;
  runCost?: RunCost;
}

// One quote of the brief or the report looked up in the session's comments.
export interface QuoteCheck {
  text: string;
  found: boolean;
  commentId?: string; // only when found
  videoId?: string; // only when found: the video whose comment holds it
  where: string; // "angles/0", "obstacles/1", "contentWants/0", "digests/2/commentThemes/0"
  note?: string; // only when not found: "样本评论里没找到这句原话"
}

export interface QuoteCheckResult {
  found: number;
  total: number;
  countText: string; // "原话核对：{found}/{total} 句在样本评论里"
  quotes: QuoteCheck[];
  matcher?: number; // the native matcher that made the verdicts
}

// One figure the model wrote, held against the sample.
export interface NumberCheck {
  where: string; // the item: "angles/0", "obstacles/1", "contentWants/0"
  member: "videoHits" | "commentCount" | "title" | "do" | "evidence" | "theme";
  written: string; // as the model wrote it: "8/10 条", "约 64 条评论"
  ok: boolean;
  note?: string; // only on a figure that fails: "模型写 8/10 条，样本是 3 条视频"
}

export interface NumberCheckResult {
  ok: number;
  total: number;
  countText: string; // "数字核对：{ok}/{total} 个数字对得上样本"
  figures: NumberCheck[];
}

export type TermOutcome = "found" | "empty" | "dropped" | "failed" | "stopped" | "notSearched" | "off";
export type CommentStopReason = "target" | "noMore" | "emptyPage" | "pageCap" | "stopped" | "error";

export interface WindowCoverage {
  days: 30 | 7;
  videos: number;
}

export interface TermCoverage {
  term: string;
  lang: TermLanguage;
  outcome: TermOutcome;
  windows: WindowCoverage[];
  error?: string;
}

export interface VideoCoverage {
  videoId: string;
  commentCount: number;
  commentsPulled: number;
  commentsKept: number;
  pages: number;
  stopReason: CommentStopReason;
}

// A peer that turned calls away (HTTP 429 or 503) during the run.
export interface RateLimitCoverage {
  peer: "source" | "model";
  status: number;
  answers: number;
  limitFrom: number; // calls in flight at once allowed when the run began
  limitTo: number; // and when it ended
}

export interface RunCoverage {
  terms: TermCoverage[];
  videos: VideoCoverage[];
  pendingVideos: string[];
  rateLimits?: RateLimitCoverage[]; // only when a peer rate-limited the run
}

export interface RunEstimate {
  modelCallsLow: number;
  modelCallsHigh: number;
  searchCallsLow: number;
  searchCallsHigh: number;
  commentPageCallsLow: number;
  commentPageCallsHigh: number;
  promptTokensLow: number;
  promptTokensHigh: number;
  completionTokensLow: number;
  completionTokensHigh: number;
  modelCostLowUsd?: number;
  modelCostHighUsd?: number;
  dataCostLowUsd?: number;
  dataCostHighUsd?: number;
}

export type ModelCostBasis = "gateway" | "catalogue" | "free" | "unknown" | "notCounted";

export interface RunCost {
  brain: string;
  model?: string;
  modelCalls: number;
  modelMs: number;
  promptTokens?: number;
  completionTokens?: number;
  modelCostUsd?: number;
  modelCostBasis: ModelCostBasis;
  source: string;
  searchCalls: number;
  commentPageCalls: number;
  sourceMs: number;
  dataCostUsd?: number;
  dataUsdPerRequest?: number;
  elapsedMs: number;
  estimate?: RunEstimate;
}

export type ProgressPhase = "expand" | "search" | "comments" | "digest" | "brief" | "followup";

export interface ProgressEvent {
  phase: ProgressPhase;
  message: string;
  current?: number;
  total?: number;
}
