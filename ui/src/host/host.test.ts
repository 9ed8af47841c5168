import { describe, expect, it } from "vitest";
import type { ProgressEvent } from "../model/records";
import { BrowserTransport } from "./browser";
import { createBridge } from "./bridge";
import { DesktopTransport, type DesktopWindow, type NativeReceiver } from "./desktop";
import { createHost, type HostEnvironment } from "./host";

interface SentMessage {
  id: number;
  cmd: string;
  args: Record<string, unknown>;
}

function environment(opened: string[] = []): HostEnvironment {
  return { document, open: (url) => opened.push(url) };
}

// A host over the desktop transport, with the native side played by the test.
function desktopHost() {
  const sent: SentMessage[] = [];
  const win: DesktopWindow = {};
  const transport = new DesktopTransport({ postMessage: (text) => sent.push(JSON.parse(text)) }, win);
  const native = win.__zindra as NativeReceiver;
  const host = createHost(createBridge(transport), environment());
  const last = () => sent[sent.length - 1] as SentMessage;
  return { sent, native, host, last };
}

describe("the host over the desktop bridge", () => {
  it("sends each operation as its command with the wire names", async () => {
    const { native, host, last } = desktopHost();
    const cases: [() => Promise<unknown>, string, Record<string, unknown>, unknown, unknown][] = [
      [() => host.call("get_secret", { key: "openrouter_key" }), "get_secret", { key: "openrouter_key" }, "sk-1", "sk-1"],
      [() => host.call("get_secret", { key: "tikhub_key" }), "get_secret", { key: "tikhub_key" }, null, null],
      [() => host.call("set_secret", { key: "tikhub_key", value: "" }), "set_secret", { key: "tikhub_key", value: "" }, null, null],
      [() => host.call("load_archive", {}), "load_archive", {}, "[]", "[]"],
      [() => host.call("model_catalog", {}), "model_catalog", {}, { groups: [], defaultModel: "m" }, { groups: [], defaultModel: "m" }],
      [() => host.saveMarkdown("Zindra-MY-空气炸锅.md", "# brief"), "save_markdown", { name: "Zindra-MY-空气炸锅.md", contents: "# brief" }, "/home/u/a.md", "/home/u/a.md"],
      [() => host.saveMarkdown("a.md", "x"), "save_markdown", { name: "a.md", contents: "x" }, null, null],
      [() => host.openExternal("https://tikhub.io"), "open_external", { url: "https://tikhub.io" }, null, undefined],
      [() => host.uiReady(), "ui_ready", {}, null, undefined],
      [() => host.probeCli("claude"), "probe_cli", { kind: "claude" }, "", ""],
    ];
    for (const [operation, cmd, args, value, expected] of cases) {
      const result = operation();
      expect({ cmd: last().cmd, args: last().args }).toEqual({ cmd, args });
      native.reply(last().id, { ok: true, value });
      await expect(result).resolves.toEqual(expected);
    }
  });

  it("passes the native error text on as the failure's message", async () => {
    const { native, host, last } = desktopHost();
    const result = host.call("save_archive", { contents: "[]" });
    native.reply(last().id, { ok: false, error: "这场研究没写入本地历史：磁盘满了" });
    await expect(result).rejects.toThrow("这场研究没写入本地历史：磁盘满了");
  });

  it("passes a CLI probe's failure on as the native side worded it, with its code", async () => {
    const { native, host, last } = desktopHost();
    const probe = host.probeCli("claude");
    native.reply(last().id, { ok: false, error: "本机 CLI 调用失败。没法启动本机 CLI：权限不够", code: "brain_cli" });
    await expect(probe).rejects.toMatchObject({ message: "本机 CLI 调用失败。没法启动本机 CLI：权限不够", code: "brain_cli" });
  });

  it("runs research under a fresh run id and hears only that run's progress", async () => {
    const { native, host, last } = desktopHost();
    const heard: ProgressEvent[] = [];
    const run = host.startCommand(
      "run_research",
      { keyword: "空气炸锅", country: "MY", brain: { kind: "demo" }, source: { kind: "mock" } },
      (event) => heard.push(event),
    );
    expect(run.runId).toMatch(/^run_[0-9a-z]+_[0-9a-z]{6}$/);
    expect(last()).toMatchObject({
      cmd: "run_research",
      args: { runId: run.runId, keyword: "空气炸锅", country: "MY", brain: { kind: "demo" }, source: { kind: "mock" } },
    });

    native.event("progress", { runId: run.runId, event: { phase: "expand", message: "正在扩词" } });
    native.event("progress", { runId: "run_other", event: { phase: "search", message: "not ours" } });
    native.event("progress", { runId: run.runId, event: { phase: "search" } });
    native.event("progress", { runId: run.runId, event: { phase: "comments", message: "正在拉第 1/10 条视频的评论", current: 1, total: 10 } });
    native.reply(last().id, { ok: true, value: { id: "research_1", brief: { incomplete: false } } });
    await expect(run.result).resolves.toEqual({ id: "research_1", brief: { incomplete: false } });

    native.event("progress", { runId: run.runId, event: { phase: "brief", message: "after the end" } });
    expect(heard).toEqual([
      { phase: "expand", message: "正在扩词" },
      { phase: "comments", message: "正在拉第 1/10 条视频的评论", current: 1, total: 10 },
    ]);
  });

  it("gives two runs different ids and stops listening when a run fails", async () => {
    const { sent, native, host } = desktopHost();
    const heard: string[] = [];
    const request = { keyword: "k", country: "SG", brain: { kind: "demo" }, source: { kind: "mock" } } as const;
    const first = host.startCommand("run_research", request, (e) => heard.push(`first ${e.message}`));
    const second = host.startCommand("run_research", request, (e) => heard.push(`second ${e.message}`));
    expect(first.runId).not.toBe(second.runId);

    native.reply(sent[0]!.id, { ok: false, error: "研究已中止。" });
    await expect(first.result).rejects.toThrow("研究已中止。");
    native.event("progress", { runId: first.runId, event: { phase: "search", message: "a" } });
    native.event("progress", { runId: second.runId, event: { phase: "search", message: "b" } });
    expect(heard).toEqual(["second b"]);
  });

  it("aborts a started command through abort_run with its run id, and not once it has settled", async () => {
    const { sent, native, host } = desktopHost();
    const expansion = host.startCommand("expand_word_pack", { keyword: "k", country: "MY", brain: { kind: "demo" } });
    expansion.abort();
    expect(sent.map((m) => [m.cmd, m.args.runId])).toEqual([
      ["expand_word_pack", expansion.runId],
      ["abort_run", expansion.runId],
    ]);
    native.reply(sent[0]!.id, { ok: false, error: "研究已中止。", code: "aborted" });
    await expect(expansion.result).rejects.toThrow("研究已中止。");
    expansion.abort();
    expect(sent).toHaveLength(2);
  });
});

describe("the host in a plain browser", () => {
  function browserHost(opened: string[] = []) {
    const calls: string[] = [];
    const fetch = (async (url: string) => {
      calls.push(url);
      return new Response('{"ok":true,"value":null}', { status: 200 });
    }) as unknown as typeof globalThis.fetch;
    const transport = new BrowserTransport({ fetch, openEvents: () => ({ addEventListener: () => {} }) });
    return { calls, host: createHost(createBridge(transport), environment(opened)) };
  }

  it("saves the brief as a Markdown download named as asked, without a command", async () => {
    const { calls, host } = browserHost();
    const clicked: HTMLAnchorElement[] = [];
    const catchClick = (event: Event) => {
      clicked.push(event.target as HTMLAnchorElement);
      event.preventDefault();
    };
    document.addEventListener("click", catchClick);
    try {
      await expect(host.saveMarkdown("Zindra-SG-风扇.md", "# brief")).resolves.toBe("Zindra-SG-风扇.md");
    } finally {
      document.removeEventListener("click", catchClick);
    }
    expect(calls).toEqual([]);
    expect(clicked).toHaveLength(1);
    expect(clicked[0]?.download).toBe("Zindra-SG-风扇.md");
    expect(clicked[0]?.href).toMatch(/^blob:/);
    expect(document.querySelector("a[download]")).toBeNull();
  });

  it("opens only web addresses, in a new tab without referrer", async () => {
    const opened: string[] = [];
    const { calls, host } = browserHost(opened);
    await host.openExternal("https://openrouter.ai/keys");
    await host.openExternal("javascript:alert(1)");
    await host.openExternal("file:///etc/passwd");
    expect(opened).toEqual(["https://openrouter.ai/keys"]);
    expect(calls).toEqual([]);
  });

  it("still reaches the native side for secrets and the start-up notice", async () => {
    const { calls, host } = browserHost();
    await host.call("get_secret", { key: "custom_mcp_auth" });
    await host.uiReady();
    expect(calls).toEqual(["/api/cmd/get_secret", "/api/cmd/ui_ready"]);
  });
});
