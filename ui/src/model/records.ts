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
}

export type ProgressPhase = "expand" | "search" | "comments" | "digest" | "brief" | "followup";

export interface ProgressEvent {
  phase: ProgressPhase;
  message: string;
  current?: number;
  total?: number;
}
