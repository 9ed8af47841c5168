import { describe, expect, it } from "vitest";
import type { ProgressEvent } from "../../model/records";
import { elapsedResetKey, elapsedText, isFollowUp, progressBarPercent, progressSteps } from "./progress";

const states = (event: ProgressEvent | null) => progressSteps(event).map((step) => step.state);

describe("progress steps and bar", () => {
  it("starts with expansion under way before any event, without count or bar", () => {
    expect(states(null)).toEqual(["now", "wait", "wait", "wait", "wait"]);
    expect(progressSteps(null).map((s) => s.aside)).toEqual(["", "", "", "", ""]);
    expect(progressBarPercent(null)).toBeNull();
  });

  it("marks earlier phases done and shows the count of the current one", () => {
    const event: ProgressEvent = { phase: "comments", message: "正在拉第 3/10 条视频的评论", current: 3, total: 10 };
    expect(progressSteps(event)).toEqual([
      { label: "扩词", state: "done", aside: "好了" },
      { label: "搜视频", state: "done", aside: "好了" },
      { label: "拉评论", state: "now", aside: "3/10" },
      { label: "评论摘要", state: "wait", aside: "" },
      { label: "写 brief", state: "wait", aside: "" },
    ]);
    expect(progressBarPercent(event)).toBe(30);
  });

  it.each([
    [0, 10, 6],
    [12, 10, 100],
    [10, 10, 100],
    [1, 0, null],
  ])("draws %i of %i as %j percent", (current, total, expected) => {
    expect(progressBarPercent({ phase: "digest", message: "", current, total })).toBe(expected);
  });

  it("shows neither count nor bar for an event without counts", () => {
    const event: ProgressEvent = { phase: "search", message: "正在搜马来西亚视频：air fryer" };
    expect(progressSteps(event)[1]).toEqual({ label: "搜视频", state: "now", aside: "" });
    expect(progressBarPercent(event)).toBeNull();
  });

  it("leaves every step waiting for a phase outside the list, and knows a follow-up", () => {
    const followUp: ProgressEvent = { phase: "followup", message: "正在回答追问" };
    expect(states(followUp)).toEqual(["wait", "wait", "wait", "wait", "wait"]);
    expect(isFollowUp(followUp)).toBe(true);
    expect(isFollowUp(null)).toBe(false);
  });
});

describe("elapsed time", () => {
  it.each([
    [0, "0 秒"],
    [59_999, "59 秒"],
    [60_000, "1 分 00 秒"],
    [125_000, "2 分 05 秒"],
    [3_600_000, "60 分 00 秒"],
    [-5_000, "0 秒"],
    [Number.NaN, "0 秒"],
  ])("%d ms reads %j", (ms, text) => {
    expect(elapsedText(ms)).toBe(text);
  });

  it("restarts only when phase, count or message change", () => {
    const a: ProgressEvent = { phase: "comments", message: "m", current: 3, total: 10 };
    expect(elapsedResetKey({ ...a })).toBe(elapsedResetKey(a));
    expect(elapsedResetKey({ ...a, total: 11 })).toBe(elapsedResetKey(a));
    expect(elapsedResetKey({ ...a, current: 4 })).not.toBe(elapsedResetKey(a));
    expect(elapsedResetKey({ ...a, message: "n" })).not.toBe(elapsedResetKey(a));
    expect(elapsedResetKey(null)).toBe(":0:");
  });
});
