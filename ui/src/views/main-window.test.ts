import { h, render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createBridge } from "../host/bridge";
import { DesktopTransport, type DesktopWindow, type NativeReceiver } from "../host/desktop";
import { createHost } from "../host/host";
import { settingsKey } from "../features/settings/settings";
import { MainWindow } from "./MainWindow";

interface SentMessage {
  id: number;
  cmd: string;
  args: Record<string, unknown>;
}

const briefMarkdown = "# Zindra brief：空气炸锅 · 马来西亚\n\n先拍<img src=x onerror=alert(1)>对比。\n\n## 评论交叉\n\n- **价格**：出现在 6/10 条。\n";

const mounted: HTMLElement[] = [];

// The window over the real host and bridge; the test plays the native side.
function mountWindow() {
  const sent: SentMessage[] = [];
  const win: DesktopWindow = {};
  const transport = new DesktopTransport({ postMessage: (text) => sent.push(JSON.parse(text)) }, win);
  const native = win.__zindra as NativeReceiver;
  const host = createHost(createBridge(transport), { document, open: () => null });
  const root = document.createElement("div");
  document.body.append(root);
  mounted.push(root);
  act(() => render(h(MainWindow, { host }), root));
  const find = <T extends Element = HTMLElement>(id: string) => root.querySelector<T & Element>(`[data-testid="${id}"]`);
  const runCommand = () => sent.find((message) => message.cmd === "run_research");
  return { sent, native, root, find, runCommand };
}

// Lets the reply travel through the bridge's promise chain before the
// window re-renders.
async function settle(send: () => void): Promise<void> {
  await act(async () => {
    send();
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

function typeKeyword(input: HTMLInputElement, text: string): void {
  input.value = text;
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

describe("the main window", () => {
  beforeEach(() => window.localStorage.clear());
  afterEach(() => {
    // Unmounting stops the elapsed-time ticker of a run left running.
    for (const root of mounted.splice(0)) act(() => render(null, root));
    document.body.innerHTML = "";
  });

  it("runs a demo research, shows its progress and then the brief as text", async () => {
    const { native, find, runCommand } = mountWindow();
    expect(find("empty-state")).not.toBeNull();

    act(() => typeKeyword(find<HTMLInputElement>("keyword")!, "  空气炸锅 "));
    act(() => find("start-research")!.click());
    const run = runCommand();
    expect(run?.args).toMatchObject({ keyword: "空气炸锅", country: "MY", brain: { kind: "demo" }, source: { kind: "mock" } });
    expect(find("run-progress")).not.toBeNull();
    expect(find("start-research")).toBeNull();
    expect(find("abort-research")).not.toBeNull();

    act(() =>
      native.event("progress", {
        runId: run!.args.runId,
        event: { phase: "comments", message: "正在拉第 3/10 条视频的评论", current: 3, total: 10 },
      }),
    );
    expect(find("progress-message")?.textContent).toBe("正在拉第 3/10 条视频的评论");
    expect(find("run-progress")?.querySelector(".now")?.textContent).toBe("拉评论3/10");
    expect(find<HTMLElement>("run-progress")?.querySelector<HTMLElement>(".run-progress-fill")?.style.width).toBe("30%");
    expect(find("status-text")?.textContent).toMatch(/^正在拉第 3\/10 条视频的评论 · 已 \d+ 秒$/);

    await settle(() =>
      native.reply(run!.id, { ok: true, value: { id: "research_1", keyword: "空气炸锅", brief: { incomplete: true, markdown: briefMarkdown } } }),
    );
    expect(find("run-progress")).toBeNull();
    const brief = find("brief")!;
    expect(brief.querySelector("h1")?.textContent).toBe("Zindra brief：空气炸锅 · 马来西亚");
    expect(brief.querySelector("img")).toBeNull();
    expect(brief.textContent).toContain("<img src=x onerror=alert(1)>");
    expect(find("status-text")?.textContent).toBe("不完整 brief");
  });

  it("asks for a keyword instead of starting with a blank field", () => {
    const { sent, find } = mountWindow();
    act(() => typeKeyword(find<HTMLInputElement>("keyword")!, "   "));
    act(() => find("start-research")!.click());
    expect(sent.filter((m) => m.cmd === "run_research")).toEqual([]);
    expect(find("status-text")?.textContent).toBe("先输入关键词");
  });

  it("shows a failed run in the status bar and opens the log, newest line first", async () => {
    const { native, find, runCommand } = mountWindow();
    act(() => typeKeyword(find<HTMLInputElement>("keyword")!, "风扇"));
    act(() => {
      find<HTMLInputElement>("keyword")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    });
    const run = runCommand()!;
    await settle(() => native.reply(run.id, { ok: false, error: "演示源没有返回马来西亚结果。" }));
    expect(find("status-text")?.textContent).toBe("演示源没有返回马来西亚结果。");
    const lines = [...(find("log-drawer")?.querySelectorAll("li") ?? [])];
    expect(lines[0]?.textContent).toBe("演示源没有返回马来西亚结果。");
    expect(lines[0]?.className).toContain("error");
    expect(lines[lines.length - 1]?.textContent).toBe("演示：正在扩词");
  });

  it("aborts the run it started and keeps the market switch in the settings", () => {
    const { sent, find, runCommand } = mountWindow();
    act(() => find("market-SG")!.click());
    expect(find("market-SG")?.getAttribute("aria-pressed")).toBe("true");
    expect(JSON.parse(window.localStorage.getItem(settingsKey) ?? "{}").country).toBe("SG");

    act(() => typeKeyword(find<HTMLInputElement>("keyword")!, "风扇"));
    act(() => find("start-research")!.click());
    const run = runCommand()!;
    expect(run.args.country).toBe("SG");
    act(() => find("abort-research")!.click());
    expect(sent[sent.length - 1]).toMatchObject({ cmd: "abort_run", args: { runId: run.args.runId } });
  });

  it("toggles the log drawer, empty at first", () => {
    const { find } = mountWindow();
    expect(find("log-drawer")).toBeNull();
    act(() => find("log-toggle")!.click());
    expect(find("log-drawer")?.textContent).toBe("还没有日志。");
    act(() => find("log-toggle")!.click());
    expect(find("log-drawer")).toBeNull();
  });
});
