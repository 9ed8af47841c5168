// The comparison of two stored runs, as the native `compare_runs` answers
// it: every figure, change and phrase is worded there; the view only draws.
import type { AngleItem, Country } from "./records";

export interface ComparedRun {
  id: string;
  keyword: string;
  country: Country;
  countryLabel: string;
  savedAt: number;
  dateText: string;
  // What tells this side from the other: the market, the word or the day.
  label: string;
  videoCount: number;
  commentsPulled: number;
  dataMode: "demo" | "live";
  demo: boolean;
  incomplete: boolean;
  gaps: string[];
  verdict: string;
  angles: AngleItem[];
}

export type ChangeDirection = "up" | "down" | "same";

export interface FigureChange {
  key: "plays" | "likes" | "commentsListed" | "commentsPulled" | "likeRate";
  label: string;
  a: number;
  b: number;
  aText: string;
  bText: string;
  change: number;
  percent?: number;
  changeText: string;
  direction: ChangeDirection;
  words: string;
}

export interface ThemeSide {
  theme: string;
  videoHits: number;
  videoTotal: number;
  commentCount: number;
  share: number;
  barPercent: number;
  spreadText: string;
  quote: string;
  quoteFound: boolean;
}

export interface ThemePair {
  theme: string;
  a?: ThemeSide;
  b?: ThemeSide;
  pairedBy: "same" | "model" | "onlyA" | "onlyB";
  direction: ChangeDirection;
  words: string;
}

export interface LanguageMix {
  key: string;
  label: string;
  a: number;
  b: number;
}

export interface SharedVideo {
  id: string;
  title: string;
  url?: string;
  plays: FigureChange;
}

export interface ThemePairingState {
  unpairedA: number;
  unpairedB: number;
  ran: boolean;
  pairsFound: number;
  costSummary?: string;
  estimateSummary?: string;
  cost?: unknown;
}

export interface ComparisonModel {
  title: string;
  kind: "time" | "market" | "other";
  a: ComparedRun;
  b: ComparedRun;
  comparable: boolean;
  notes: string[];
  figures: FigureChange[];
  obstacles: ThemePair[];
  languages: LanguageMix[];
  languageTotalA: number;
  languageTotalB: number;
  sharedVideos: SharedVideo[];
  pairing: ThemePairingState;
  // The comparison as 存储 saves it and `zindra compare` prints it.
  markdown: string;
}

export interface PairingEstimate {
  offered: boolean;
  tokensLow: number;
  tokensHigh: number;
  costLowUsd?: number;
  costHighUsd?: number;
  summary: string;
}
