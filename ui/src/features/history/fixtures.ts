// For tests: small sessions with just the members the window reads.
import type { ResearchSession, WordPack } from "../../model/records";

export function pack(input: string, terms: [string, "zh" | "en" | "ms"][] = [[input, "zh"]]): WordPack {
  return { input, country: "MY", terms: terms.map(([term, lang]) => ({ term, lang, kept: true })) };
}

export function session(id: string, overrides: Partial<ResearchSession> = {}): ResearchSession {
  return {
    id,
    country: "MY",
    keyword: `词${id}`,
    wordPack: pack(`词${id}`),
    videos: [],
    commentsByVideo: {},
    digests: [],
    brief: { incomplete: false, gaps: [], heat: "", whyHit: "", commentCross: "", angles: "", markdown: `# ${id}`, sortRule: "" },
    messages: [],
    dataMode: "live",
    ...overrides,
  };
}
