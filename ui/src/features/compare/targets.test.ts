import { describe, expect, it } from "vitest";
import type { RunRow } from "../../model/engine";
import type { Country } from "../../model/records";
import { compareTargets, comparisonSides, keywordKey, otherMarketText, type ShownRun } from "./targets";

function row(id: string, keyword: string, country: Country, savedAt: number): RunRow {
  return { id, keyword, country, savedAt, demo: false, incomplete: false, videoCount: 10 };
}

const shown: ShownRun = { id: "now", keyword: "空气炸锅", country: "MY", savedAt: 500 };

describe("what the report on show can be compared with", () => {
  it.each([
    ["no other run", [], null, null],
    ["an earlier run of the word in the market", [row("old", "空气炸锅", "MY", 100)], "old", null],
    [
      "the newest of several earlier runs, not a later one",
      [row("later", "空气炸锅", "MY", 900), row("old", "空气炸锅", "MY", 100), row("newer", "空气炸锅", "MY", 300)],
      "newer",
      null,
    ],
    [
      "the newest run in the other market, earlier or later",
      [row("sg1", "空气炸锅", "SG", 100), row("sg2", "空气炸锅", "SG", 800)],
      null,
      "sg2",
    ],
    ["another word is no target", [row("fan", "风扇", "MY", 100), row("fan-sg", "风扇", "SG", 100)], null, null],
    ["the run itself is no target", [row("now", "空气炸锅", "MY", 500)], null, null],
  ])("%s", (_, rows, previous, otherMarket) => {
    const targets = compareTargets(shown, rows);
    expect(targets.previous?.id ?? null).toBe(previous);
    expect(targets.otherMarket?.id ?? null).toBe(otherMarket);
  });

  it("folds the keyword as the history would hold it", () => {
    const fryer = { ...shown, keyword: "air fryer" };
    const targets = compareTargets(fryer, [row("old", " Air  Fryer ", "MY", 100), row("sg", "AIR FRYER", "SG", 50)]);
    expect([targets.previous?.id, targets.otherMarket?.id]).toEqual(["old", "sg"]);
    expect(keywordKey("Cafe\u0301")).toBe(keywordKey("café"));
  });

  it("offers nothing without a run on show", () => {
    expect(compareTargets(null, [row("old", "空气炸锅", "MY", 100)])).toEqual({ previous: null, otherMarket: null });
  });

  it.each([
    ["MY", "对比新加坡"],
    ["SG", "对比马来西亚"],
  ] as const)("names the other market of %s", (country, text) => {
    expect(otherMarketText(country)).toBe(text);
  });

  it.each([
    ["an earlier run of the word: forward in time", row("old", "空气炸锅", "MY", 100), { a: "old", b: "now" }],
    ["a later run of the word: still forward in time", row("later", "空气炸锅", "MY", 900), { a: "now", b: "later" }],
    ["the other market: from the run on show", row("sg", "空气炸锅", "SG", 100), { a: "now", b: "sg" }],
    ["another word: from the run on show", row("fan", "风扇", "MY", 100), { a: "now", b: "fan" }],
  ])("takes sides for %s", (_, other, sides) => {
    expect(comparisonSides(shown, other)).toEqual(sides);
  });
});
