import { describe, expect, it } from "vitest";
import { appendLog, logLimit, makeLogEntry, type LogEntry } from "./log";

describe("the activity log", () => {
  it("makes entries with the time, the level and an id of time and four base-36 characters", () => {
    const entry = makeLogEntry("ok", "已保存 a.md", 1_700_000_000_123);
    expect(entry).toMatchObject({ at: 1_700_000_000_123, level: "ok", message: "已保存 a.md" });
    expect(entry.id).toMatch(/^1700000000123_[0-9a-z]{4}$/);
  });

  it("appends at the end without changing the given list", () => {
    const first = appendLog([], "info", "one", 1);
    const second = appendLog(first, "error", "two", 2);
    expect(first.map((e) => e.message)).toEqual(["one"]);
    expect(second.map((e) => [e.level, e.message])).toEqual([
      ["info", "one"],
      ["error", "two"],
    ]);
  });

  it("keeps the latest 200: the 201st entry pushes out the first", () => {
    let log: LogEntry[] = [];
    for (let i = 1; i <= logLimit; i += 1) log = appendLog(log, "info", `line ${i}`, i);
    expect(log).toHaveLength(200);
    expect(log[0]?.message).toBe("line 1");

    log = appendLog(log, "info", "line 201", 201);
    expect(log).toHaveLength(200);
    expect(log[0]?.message).toBe("line 2");
    expect(log[199]?.message).toBe("line 201");
  });
});
