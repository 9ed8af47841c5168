// For tests: comparisons as the native `compare_runs` answers them.
import type { ComparedRun, ComparisonModel, ThemePair } from "../../model/compare";

export function comparedRun(id: string, overrides: Partial<ComparedRun> = {}): ComparedRun {
  return {
    id,
    keyword: "空气炸锅",
    country: "MY",
    countryLabel: "马来西亚",
    savedAt: 1,
    dateText: "12/9 10:00",
    label: "12/9",
    videoCount: 10,
    commentsPulled: 800,
    dataMode: "live",
    demo: false,
    incomplete: false,
    gaps: [],
    verdict: `先拍 ${id}`,
    angles: [{ title: "拍运费表", do: "开场报价。", evidence: "", quote: "" }],
    ...overrides,
  };
}

export const grownPair: ThemePair = {
  theme: "东马运费",
  a: { theme: "东马运费", videoHits: 3, videoTotal: 10, commentCount: 0, share: 0.3, barPercent: 30, spreadText: "3/10 条", quote: "Postage to Sabah berapa?", quoteFound: true },
  b: { theme: "东马运费", videoHits: 6, videoTotal: 8, commentCount: 40, share: 0.75, barPercent: 75, spreadText: "6/8 条 · 约 40 评", quote: "运费太贵", quoteFound: false },
  pairedBy: "same",
  direction: "up",
  words: "多了 150%",
};

export function comparison(overrides: Partial<ComparisonModel> = {}): ComparisonModel {
  return {
    title: "空气炸锅 · 马来西亚：12/9 对比 12/16",
    kind: "time",
    a: comparedRun("a"),
    b: comparedRun("b", { savedAt: 2, dateText: "12/16 10:00", label: "12/16" }),
    comparable: true,
    notes: [],
    figures: [
      { key: "plays", label: "播放", a: 100000, b: 138000, aText: "10万", bText: "13.8万", change: 38000, percent: 38, changeText: "+3.8万", direction: "up", words: "多了 38%" },
      { key: "likeRate", label: "赞播比", a: 0.05, b: 0.044, aText: "5.0%", bText: "4.4%", change: -0.006, percent: -12, changeText: "-0.6 个百分点", direction: "down", words: "低了 0.6 个百分点" },
    ],
    obstacles: [
      grownPair,
      { theme: "尺码", a: { ...grownPair.a!, theme: "尺码", quote: "" }, pairedBy: "onlyA", direction: "down", words: "只在 12/9" },
      { theme: "电压", b: { ...grownPair.b!, theme: "电压", quote: "" }, pairedBy: "onlyB", direction: "up", words: "只在 12/16" },
    ],
    languages: [{ key: "zh", label: "华语", a: 4, b: 3 }],
    languageTotalA: 10,
    languageTotalB: 8,
    sharedVideos: [],
    pairing: { unpairedA: 1, unpairedB: 1, ran: false, pairsFound: 0 },
    markdown: "# Zindra 对比：空气炸锅 · 马来西亚：12/9 对比 12/16\n",
    ...overrides,
  };
}
