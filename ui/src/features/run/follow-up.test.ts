import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../testing/deferred";
import { openWindowWithHistory } from "../../testing/open-window";

describe("follow-ups", () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_700_000_000_000 }));
  afterEach(() => vi.useRealTimers());

  it("answers a follow-up on an older run and moves it to the top", async () => {
    const { native, model, run, lines, session, followUp } = await openWindowWithHistory();
    await session.openSaved(model.history.runs.value[1]!);
    followUp.text.value = "  价格怎么说？ ";
    const asked = followUp.ask();
    expect(run.progress.value).toEqual({ phase: "followup", message: "正在回答追问" });
    await asked;
    await vi.advanceTimersByTimeAsync(0);
    expect(native.calls("ask_follow_up")[0]?.args).toMatchObject({ id: "old", question: "价格怎么说？", brain: { kind: "demo" } });
    expect(model.history.runs.value.map((row) => row.id)).toEqual(["old", "new"]);
    expect(session.shown.value?.report.messages.map((message) => message.content)).toEqual([
      "# brief",
      "价格怎么说？",
      "答：价格怎么说？",
    ]);
    expect(followUp.text.value).toBe("");
    expect(run.statusText.value).toBe("追问完成");
    expect(lines().slice(-2)).toEqual(["脑子：演示", "追问完成"]);
  });

  it("cancels a follow-up with 中止", async () => {
    const { native, model, run, session, followUp } = await openWindowWithHistory();
    await session.openSaved(model.history.runs.value[0]!);
    const answer = deferred<unknown>();
    native.handle("ask_follow_up", () => answer.promise);
    native.handle("abort_run", () => {
      answer.reject(new Error("研究已中止。"));
      return null;
    });
    followUp.text.value = "还有吗";
    const asked = followUp.ask();
    await vi.advanceTimersByTimeAsync(600);
    run.abortFromButton();
    await asked;
    expect(run.statusText.value).toBe("研究已中止。");
    expect(followUp.text.value).toBe("还有吗");
  });

});
