/// <reference types="node" />
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { formatCount, formatRate } from "./number-text";

interface NumberCase {
  value: number | null;
  text: string;
}

// The same table the native unit tests read.
const table = JSON.parse(
  readFileSync(join(import.meta.dirname, "../../../../tests/fixtures/number_texts.json"), "utf8"),
) as { formatCount: NumberCase[]; formatRate: NumberCase[] };

describe("number texts shared with the native brief writer", () => {
  it.each(table.formatCount)("formatCount($value) is $text", ({ value, text }) => {
    expect(formatCount(value)).toBe(text);
  });
  it.each(table.formatRate)("formatRate($value) is $text", ({ value, text }) => {
    expect(formatRate(value)).toBe(text);
  });
  it("treats values that JSON cannot carry as missing", () => {
    for (const value of [Number.NaN, Number.POSITIVE_INFINITY, undefined]) {
      expect(formatCount(value)).toBe("—");
      expect(formatRate(value)).toBe("—");
    }
  });
});
