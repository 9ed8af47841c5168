import { describe, expect, it } from "vitest";
import { CommandError } from "./command-error";
import { DesktopTransport, type DesktopWindow, type NativeReceiver } from "./desktop";

interface SentMessage {
  id: number;
  cmd: string;
  args: unknown;
}

// Plays the WebKit window: records the script messages the page posts and
// answers through the receiver the transport installed, as the native side does.
function desktopWindow() {
  const sent: SentMessage[] = [];
  const win: DesktopWindow = {
    webkit: { messageHandlers: { zindra: { postMessage: (text) => sent.push(JSON.parse(text)) } } },
  };
  const transport = new DesktopTransport(win.webkit!.messageHandlers!.zindra!, win);
  const native = win.__zindra as NativeReceiver;
  return { sent, transport, native };
}

describe("the desktop transport", () => {
  it("posts each command as JSON with an increasing id", async () => {
    const { sent, transport, native } = desktopWindow();
    const first = transport.call("get_secret", { key: "tikhub_key" });
    const second = transport.call("detect_clis", {});
    expect(sent).toEqual([
      { id: 1, cmd: "get_secret", args: { key: "tikhub_key" } },
      { id: 2, cmd: "detect_clis", args: {} },
    ]);
    native.reply(1, { ok: true, value: "k" });
    native.reply(2, { ok: true, value: { grok: false, claude: true, codex: false } });
    await expect(first).resolves.toBe("k");
    await expect(second).resolves.toEqual({ grok: false, claude: true, codex: false });
  });

  it("routes replies by id whatever order they come in", async () => {
    const { transport, native } = desktopWindow();
    const slow = transport.call("run_research", { runId: "a" });
    const quick = transport.call("get_secret", { key: "openrouter_key" });
    native.reply(2, { ok: true, value: null });
    native.reply(1, { ok: true, value: { id: "research_x" } });
    await expect(quick).resolves.toBeNull();
    await expect(slow).resolves.toEqual({ id: "research_x" });
  });

  it("fails a command with the native error text as its message", async () => {
    const { transport, native } = desktopWindow();
    const call = transport.call("save_archive", { contents: "[]" });
    native.reply(1, { ok: false, error: "写不进本地历史：磁盘满了" });
    const error = await call.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CommandError);
    expect((error as Error).message).toBe("写不进本地历史：磁盘满了");
  });

  it.each([
    ["a missing envelope", undefined],
    ["a bare text", "oops"],
    ["an envelope without ok", { value: 1 }],
    ["a failure without text", { ok: false }],
  ])("fails a command on %s with a readable message", async (_case, envelope) => {
    const { transport, native } = desktopWindow();
    const call = transport.call("get_secret", { key: "tikhub_key" });
    native.reply(1, envelope);
    await expect(call).rejects.toThrow("本机程序的回复格式不对。");
  });

  it("ignores replies for unknown or already answered ids", async () => {
    const { transport, native } = desktopWindow();
    const call = transport.call("get_secret", { key: "tikhub_key" });
    native.reply(7, { ok: true, value: "wrong" });
    native.reply(1, { ok: true, value: "right" });
    native.reply(1, { ok: false, error: "late" });
    await expect(call).resolves.toBe("right");
  });

  it("fails the command when the message cannot be posted", async () => {
    const win: DesktopWindow = {};
    const transport = new DesktopTransport(
      {
        postMessage: () => {
          throw new Error("handler gone");
        },
      },
      win,
    );
    await expect(transport.call("ui_ready", {})).rejects.toThrow("handler gone");
  });

  it("hands pushed events to the listeners of that name until they stop", () => {
    const { transport, native } = desktopWindow();
    const progress: unknown[] = [];
    const stop = transport.subscribe("progress", (payload) => progress.push(payload));
    native.event("progress", { runId: "r", event: { phase: "expand", message: "正在扩词" } });
    native.event("other", { ignored: true });
    stop();
    native.event("progress", { runId: "r", event: { phase: "search", message: "late" } });
    expect(progress).toEqual([{ runId: "r", event: { phase: "expand", message: "正在扩词" } }]);
  });
});
