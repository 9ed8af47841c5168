import { describe, expect, it } from "vitest";
import { timeLabel } from "./time-label";

// Local times, as the drawer shows them.
const at = (year: number, month: number, day: number, hour: number, minute: number) =>
  new Date(year, month - 1, day, hour, minute).getTime();

describe("the history's time labels", () => {
  it.each([
    ["the same day", at(2025, 3, 1, 9, 5), at(2025, 3, 1, 10, 0), "09:05"],
    ["yesterday across a month end", at(2025, 2, 28, 23, 59), at(2025, 3, 1, 10, 0), "昨天 23:59"],
    ["two days back", at(2025, 2, 27, 8, 0), at(2025, 3, 1, 10, 0), "2/27 08:00"],
    ["just before midnight, seen just after", at(2025, 6, 10, 23, 59), at(2025, 6, 11, 0, 1), "昨天 23:59"],
    ["midnight itself", at(2025, 6, 11, 0, 0), at(2025, 6, 11, 0, 1), "00:00"],
    ["yesterday across a year end", at(2024, 12, 31, 12, 30), at(2025, 1, 1, 0, 0), "昨天 12:30"],
    ["a leap day, two days back", at(2024, 2, 29, 7, 7), at(2024, 3, 2, 7, 7), "2/29 07:07"],
    ["a later day (clock set back)", at(2025, 3, 2, 10, 0), at(2025, 3, 1, 10, 0), "3/2 10:00"],
  ])("%s", (_case, then, now, expected) => {
    expect(timeLabel(then, now)).toBe(expected);
  });
});
