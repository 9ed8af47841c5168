import { signal } from "@preact/signals";
import { describe, expect, it, vi } from "vitest";
import type { Notice } from "../../notice";
import { deferred } from "../../testing/deferred";
import { createConfirm } from "./confirm";

const refused: Notice = { text: "先贴 OpenRouter Key。", tone: "error" };
const earlier: Notice = { text: "先点测试连接。通了再保存。", tone: "error" };

function setup() {
  const busy = signal(false);
  const message = signal<Notice | null>(earlier);
  let gone = false;
  const confirm = createConfirm(busy, message, () => gone);
  return { busy, message, confirm, leave: () => void (gone = true) };
}

describe("a form's confirming step", () => {
  const fails = async (): Promise<Notice | null> => Promise.reject(new Error("boom"));
  it.each<[string, () => Promise<Notice | null>, boolean, Notice | null]>([
    ["goes through: the earlier line is cleared", async () => null, false, null],
    ["is refused: the refusal is the line", async () => refused, false, refused],
    ["fails: the failure is the line", fails, false, { text: "出了点问题：boom", tone: "error" }],
    ["is refused after the form has gone: nothing is shown", async () => refused, true, null],
    ["fails after the form has gone: nothing is shown", fails, true, null],
  ])("%s", async (_case, answer, leaves, line) => {
    const { busy, message, confirm, leave } = setup();
    const settled = deferred<void>();
    const done = confirm(async () => {
      await settled.promise;
      if (leaves) leave();
      return answer();
    });
    expect([busy.value, message.value]).toEqual([true, null]);
    settled.resolve();
    await done;
    expect([busy.value, message.value]).toEqual([false, line]);
  });

  it("runs one at a time: a second press while the first runs does nothing", async () => {
    const { confirm } = setup();
    const first = deferred<Notice | null>();
    const second = vi.fn(async () => null);
    const running = confirm(() => first.promise);
    await confirm(second);
    first.resolve(null);
    await running;
    expect(second).not.toHaveBeenCalled();
    await confirm(second);
    expect(second).toHaveBeenCalledOnce();
  });
});
