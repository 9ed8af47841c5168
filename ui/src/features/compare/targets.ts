// Which stored runs the report on show can be compared with, and which side
// each run takes: the rules behind "和上次比", "对比新加坡" / "对比马来西亚"
// and the history drawer's "对比".
import type { RunRow } from "../../model/engine";
import type { Country } from "../../model/records";

export interface ShownRun {
  id: string;
  keyword: string;
  country: Country;
  savedAt: number;
}

// The word as the seller meant it: composed the same way, white space and
// letter case aside.
export function keywordKey(keyword: string): string {
  return keyword.normalize("NFC").replace(/\s+/gu, " ").trim().toLocaleLowerCase("und");
}

export interface CompareTargets {
  // The newest earlier run of the same word in the same market.
  previous: RunRow | null;
  // The newest run of the same word in the other market.
  otherMarket: RunRow | null;
}

function newest(rows: RunRow[]): RunRow | null {
  return rows.reduce<RunRow | null>((best, row) => (best === null || row.savedAt > best.savedAt ? row : best), null);
}

export function compareTargets(shown: ShownRun | null, rows: readonly RunRow[]): CompareTargets {
  if (!shown) return { previous: null, otherMarket: null };
  const word = keywordKey(shown.keyword);
  const sameWord = rows.filter((row) => row.id !== shown.id && keywordKey(row.keyword) === word);
  return {
    previous: newest(sameWord.filter((row) => row.country === shown.country && row.savedAt < shown.savedAt)),
    otherMarket: newest(sameWord.filter((row) => row.country !== shown.country)),
  };
}

// "对比新加坡" on a Malaysian report, "对比马来西亚" on a Singaporean one.
export function otherMarketText(country: Country): string {
  return country === "MY" ? "对比新加坡" : "对比马来西亚";
}

// Changes read from A to B. The same word in the same market reads forward
// in time, the earlier run first; anything else starts from the run on show.
export function comparisonSides(shown: ShownRun, other: Pick<RunRow, "id" | "keyword" | "country" | "savedAt">): {
  a: string;
  b: string;
} {
  const overTime = other.country === shown.country && keywordKey(other.keyword) === keywordKey(shown.keyword);
  if (overTime && other.savedAt < shown.savedAt) return { a: other.id, b: shown.id };
  return { a: shown.id, b: other.id };
}
