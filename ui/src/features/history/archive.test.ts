import { describe, expect, it } from "vitest";
import { deleteRun, historyLimit, insertRun, readArchive, writeArchive, type SavedRun } from "./archive";
import { session } from "./fixtures";
import { countryLabelOf, isDemoSession } from "./session-marks";

const ids = (runs: readonly SavedRun[]) => runs.map((run) => run.session.id);
const stored = (count: number): SavedRun[] =>
  Array.from({ length: count }, (_, i) => ({ savedAt: 1000 - i, session: session(`s${i + 1}`) }));

describe("reading the archive", () => {
  it.each([
    ["text that is not JSON", "[{"],
    ["an object", "{}"],
    ["a number", "42"],
    ["null", "null"],
    ["an empty text", ""],
  ])("reads %s as an empty history", (_case, text) => {
    expect(readArchive(text)).toEqual([]);
  });

  it("drops invalid entries silently and keeps the others in their order", () => {
    const good = stored(3);
    const text = JSON.stringify([
      good[0],
      { savedAt: "yesterday", session: session("bad-time") },
      { savedAt: 5, session: { ...session("no-brief"), brief: undefined } },
      { savedAt: 5, session: { ...session("empty-brief"), brief: "" } },
      { savedAt: 5, session: { ...session("number-id"), id: 7 } },
      { savedAt: 5, session: { ...session("no-keyword"), keyword: null } },
      "not an entry",
      good[1],
      good[2],
    ]);
    expect(ids(readArchive(text))).toEqual(["s1", "s2", "s3"]);
  });

  it("reads 40 valid entries as 40 runs; the next insertion cuts to 30", () => {
    const runs = readArchive(writeArchive(stored(40)));
    expect(runs).toHaveLength(40);
    const next = insertRun(runs, session("new"), 2000);
    expect(next).toHaveLength(historyLimit);
    expect(ids(next).slice(0, 2)).toEqual(["new", "s1"]);
    expect(ids(next).slice(-1)[0]).toBe("s29");
  });
});

describe("inserting and deleting", () => {
  it("keeps one entry per session, at the top with the later time", () => {
    const once = insertRun(stored(3), session("s2"), 5000);
    expect(ids(once)).toEqual(["s2", "s1", "s3"]);
    expect(once[0]?.savedAt).toBe(5000);
    expect(ids(insertRun(once, session("s2"), 6000))).toEqual(["s2", "s1", "s3"]);
  });

  it("pushes out the oldest with the 31st distinct run", () => {
    const runs = insertRun(stored(30), session("s31"), 2000);
    expect(runs).toHaveLength(30);
    expect(ids(runs)[0]).toBe("s31");
    expect(ids(runs)).not.toContain("s30");
  });

  it("deletes every entry of a session and nothing else", () => {
    const runs = [...stored(2), { savedAt: 1, session: session("s1") }];
    expect(ids(deleteRun(runs, "s1"))).toEqual(["s2"]);
    expect(ids(deleteRun(runs, "unknown"))).toEqual(["s1", "s2", "s1"]);
  });

  it("writes compact JSON that reads back the same", () => {
    const runs = stored(2);
    const text = writeArchive(runs);
    expect(text).not.toContain("\n");
    expect(readArchive(text)).toEqual(runs);
  });
});

describe("session marks", () => {
  const videos = (...videoIds: string[]) => videoIds.map((id) => ({ id }) as never);
  it.each([
    ["live data with demo-like ids", { dataMode: "live" as const, videos: videos("my1", "my2") }, false],
    ["demo data", { dataMode: "demo" as const }, true],
    ["the mock source", { dataMode: undefined, sourceId: "mock" }, true],
    ["an old session with demo ids", { dataMode: undefined, videos: videos("my3", "SG12") }, true],
    ["an old session with other ids", { dataMode: undefined, videos: videos("my3", "7251") }, false],
    ["an old session without videos", { dataMode: undefined, videos: [] }, false],
  ])("%s is demo: %s", (_case, overrides, expected) => {
    expect(isDemoSession(session("x", overrides))).toBe(expected);
  });

  it("labels the markets", () => {
    expect([countryLabelOf("MY"), countryLabelOf("SG")]).toEqual(["马来西亚", "新加坡"]);
  });
});
