// For tests: runs as the native history answers them.
import type { ReportModel, RunView } from "../model/engine";
import type { WordPack } from "../model/records";
import { reportModel } from "./report-fixtures";

export function pack(input: string, terms: [string, "zh" | "en" | "ms"][] = [[input, "zh"]]): WordPack {
  return { input, country: "MY", terms: terms.map(([term, lang]) => ({ term, lang, kept: true })) };
}

// A run whose report's verdict names it.
export function runView(
  id: string,
  overrides: Partial<Omit<RunView, "report">> & { report?: Partial<ReportModel> } = {},
): RunView {
  const keyword = overrides.keyword ?? `词${id}`;
  return {
    id,
    savedAt: 1,
    keyword,
    country: "MY",
    wordPack: pack(keyword),
    demo: false,
    ...overrides,
    report: reportModel({ keyword, verdict: id, ...overrides.report }),
  };
}
