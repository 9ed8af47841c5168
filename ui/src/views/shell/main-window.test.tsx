import { options, render, type VNode } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { comparison } from "../../testing/compare-fixtures";
import { runView } from "../../testing/run-fixtures";
import { createFakeNative } from "../../testing/fake-native";
import { deferred } from "../../testing/deferred";
import { createWindowModel } from "../../app/window";
import { settingsKey, type UiSettings } from "../../features/settings/settings";
import type { RunView } from "../../model/engine";
import type { ProgressEvent, WordPack } from "../../model/records";
import { App } from "./App";

const expanded: WordPack = {
  input: "空气炸锅",
  country: "MY",
  terms: [
    { term: "空气炸锅", lang: "zh", kept: true },
    { term: "air fryer", lang: "en", kept: false },
  ],
};

const mounted: HTMLElement[] = [];

// Lets the timers and the fake native's replies run, then the views redraw.
async function settle(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

// `stored` is the native history, oldest first.
async function mountWindow(settings: Partial<UiSettings> = { handsKind: "mock", setupComplete: true }, stored: RunView[] = []) {
  window.localStorage.setItem(settingsKey, JSON.stringify(settings));
  const native = createFakeNative();
  for (const view of stored) native.record(view);
  native.handle("expand_word_pack", () => expanded);
  const model = createWindowModel(native.host, window.localStorage);
  const root = document.createElement("div");
  document.body.append(root);
  mounted.push(root);
  act(() => render(<App model={model} />, root));
  await settle();
  // The first report's blocks below, a task after its first paint.
  await settle();
  const find = (id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  const findAll = (id: string) => [...root.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`)];
  const text = (id: string) => find(id)?.textContent ?? null;
  const click = (id: string) => act(() => find(id)!.click());
  return { native, model, root, find, findAll, text, click };
}

describe("the main window", () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: new Date(2025, 2, 1, 10, 0).getTime() });
    window.localStorage.clear();
  });
  afterEach(() => {
    for (const root of mounted.splice(0)) act(() => render(null, root));
    document.body.innerHTML = "";
    vi.useRealTimers();
  });

  it.each([
    [
      "demo data, no brain",
      { handsKind: "mock" as const },
      {},
      "演示走内置马新假视频和假评论，不打 TikTok。输入词再点研究，或直接跑一遍空气炸锅。",
      ["用空气炸锅跑一遍演示"],
      "演示 · 内置马新假样本",
    ],
    [
      "demo data, a ready brain",
      { handsKind: "mock" as const },
      { openrouter_key: "sk-1" },
      "数据是内置假样本，不是 TikTok。脑子（CLI / OpenRouter）是真的，brief 会看起来很像真调研——别拿去当市场结论。要真评论，去设置贴 TikHub Key。",
      ["用内置脑子先跑一遍"],
      "演示数据 · 不是真 TikTok",
    ],
    [
      "live data, a ready brain",
      { handsKind: "tikhub" as const },
      { openrouter_key: "sk-1" },
      "Brief 会出现在这里。跑完会自动留在本机历史。TikTok 数据走 TikHub。",
      [],
      "",
    ],
    [
      "live data from a custom server",
      { handsKind: "custom" as const, customMcpUrl: "https://mcp.example.com/mcp" },
      { openrouter_key: "sk-1" },
      "Brief 会出现在这里。跑完会自动留在本机历史。TikTok 数据走 mcp.example.com。",
      [],
      "",
    ],
  ])("shows the empty state for %s", async (_case, settings, secrets, paragraph, buttons, status) => {
    window.localStorage.setItem(settingsKey, JSON.stringify({ ...settings, setupComplete: true }));
    const native = createFakeNative();
    native.handle("get_secret", (args) => (secrets as Record<string, string>)[args.key as string] ?? null);
    const model = createWindowModel(native.host, window.localStorage);
    const root = document.createElement("div");
    mounted.push(root);
    act(() => render(<App model={model} />, root));
    await settle();
    const empty = root.querySelector('[data-testid="empty-state"]')!;
    expect(empty.querySelector("p")?.textContent).toBe(paragraph);
    expect([...empty.querySelectorAll("button")].map((b) => b.textContent)).toEqual(buttons);
    expect(root.querySelector('[data-testid="status-text"]')?.textContent).toBe(status);
    expect(root.querySelector("h1")?.textContent).toBe("Zindra");
  });

  it("shows the countdown in the pack bar, then the paused pack with every term", async () => {
    const { model, find, findAll, text, root, click } = await mountWindow();
    expect(root.firstElementChild?.className).toBe("app");
    act(() => void model.run.start("空气炸锅"));
    await settle(0);
    expect(root.firstElementChild?.className).toBe("app has-pack");
    expect(text("pack-label")).toBe("3s 后搜索");
    expect(findAll("chip").map((chip) => chip.textContent)).toEqual(["空气炸锅"]);
    await settle(1000);
    expect(text("pack-label")).toBe("2s 后搜索");
    click("pack-edit");
    await settle(1000);
    expect(text("pack-label")).toBe("词包");
    expect(text("status-text")).toBe("改词包后按回车继续");
    expect(findAll("chip").map((chip) => [chip.textContent, chip.className])).toEqual([
      ["空气炸锅", "chip"],
      ["air fryer", "chip off"],
    ]);
    act(() => findAll("chip")[1]!.click());
    expect(findAll("chip")[1]?.className).toBe("chip");
    expect(find("keyword")).not.toBeNull();
  });

  it("draws the progress panel: steps, counts, the bar, the follow-up form and the CLI note", async () => {
    const { model, find, native } = await mountWindow({ handsKind: "tikhub", brainKind: "cli", preferredCli: "codex", setupComplete: true });
    native.handle("detect_clis", () => ({ grok: false, claude: false, codex: true }));
    native.handle("expand_word_pack", () => deferred().promise);
    await act(() => model.brain.check());
    act(() => void model.run.start("空气炸锅"));
    const panel = () => find("run-progress")!;
    const steps = () => [...panel().querySelectorAll("li")].map((li) => [li.dataset.state, li.textContent]);
    expect(panel().getAttribute("aria-live")).toBe("polite");
    expect(find("progress-message")?.textContent).toBe("正在扩词");
    expect(panel().querySelector(".run-progress-note")?.textContent).toBe(
      "脑子：本机 Codex。本机 CLI 一次常常要 1–3 分钟，秒数在走就没卡住。上面可以中止。",
    );

    const show = (event: ProgressEvent) => act(() => void (model.run.progress.value = event));
    show({ phase: "comments", message: "正在拉第 3/10 条视频的评论", current: 3, total: 10 });
    expect(steps()).toEqual([
      ["done", "扩词好了"],
      ["done", "搜视频好了"],
      ["now", "拉评论3/10"],
      ["wait", "评论摘要"],
      ["wait", "写 brief"],
    ]);
    expect(panel().querySelector<HTMLElement>(".run-progress-fill")?.style.width).toBe("30%");
    show({ phase: "comments", message: "x", current: 0, total: 10 });
    expect(panel().querySelector<HTMLElement>(".run-progress-fill")?.style.width).toBe("6%");
    show({ phase: "search", message: "正在搜马来西亚视频：air fryer" });
    expect(panel().querySelector(".run-progress-bar")).toBeNull();
    show({ phase: "followup", message: "正在回答追问" });
    expect(panel().querySelector("ol")).toBeNull();
    expect(panel().textContent).toContain("这一步已 0 秒");
  });

  it("keeps the follow-up field's focus and brings the answer into sight", async () => {
    const { find, native } = await mountWindow({ handsKind: "mock", setupComplete: true }, [runView("s")]);
    const answer = deferred<unknown>();
    native.handle("ask_follow_up", () => answer.promise);
    const scrolled: string[] = [];
    const spy = vi.spyOn(HTMLElement.prototype, "scrollIntoView").mockImplementation(function (this: HTMLElement) {
      scrolled.push(this.textContent ?? "");
    });
    const field = find("follow-up") as HTMLInputElement;
    act(() => {
      field.focus();
      field.value = "运费怎么拍？";
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    act(() => void field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await settle();
    const brief = { role: "assistant" as const, content: "# brief" };
    const turn = [
      { role: "user" as const, content: "运费怎么拍？" },
      { role: "assistant" as const, content: "先拍运费。" },
    ];
    answer.resolve({ answer: "先拍运费。", report: { ...runView("s").report, messages: [brief, ...turn] } });
    await settle();
    expect(scrolled).toEqual(["你运费怎么拍？"]);
    expect(document.activeElement).toBe(find("follow-up"));
    expect((find("follow-up") as HTMLInputElement).value).toBe("");
    spy.mockRestore();
  });

  it("marks a keyword beyond the bound in the field, and shows the estimate during the run", async () => {
    const { model, find, text, native } = await mountWindow();
    act(() => void (model.run.query.value = "锅".repeat(101)));
    expect(find("keyword")?.getAttribute("aria-invalid")).toBe("true");
    act(() => void (model.run.query.value = "锅".repeat(100)));
    expect(find("keyword")?.getAttribute("aria-invalid")).toBeNull();

    native.handle("run_research", () => deferred().promise);
    act(() => void model.run.start("空气炸锅"));
    await settle(3000);
    expect(text("progress-message")).toBe("正在连接数据源…");
    expect(text("pack-estimate")).toBe("预估：模型 1–11 次 · 约 $0.0000；数据 4–18 次 · 约 $0.0000");
    act(() => native.estimate(native.calls("run_research")[0]?.args.runId, 3, "模型 1–4 次；数据 9–126 次"));
    expect(text("pack-estimate")).toBe("搜到 3 条视频后预估：模型 1–4 次；数据 9–126 次");
  });

  it("redraws only the elapsed lines on a tick, counting from the latest change", async () => {
    const { model, find, text } = await mountWindow({ handsKind: "mock", setupComplete: true }, [runView("s")]);
    model.run.query.value = "风扇";
    // A run in flight with the old report dimmed beneath the panel.
    act(() => {
      model.run.running.value = true;
      model.run.progress.value = { phase: "digest", message: "正在摘要", current: 1, total: 10 };
    });
    expect(find("report")?.className).toContain("dim");
    const drawn: string[] = [];
    const previous = options.diffed;
    options.diffed = (vnode: VNode) => {
      if (typeof vnode.type === "function") drawn.push(vnode.type.name);
      previous?.(vnode);
    };
    try {
      await settle(61_000);
    } finally {
      options.diffed = previous;
    }
    expect(new Set(drawn)).toEqual(new Set(["ElapsedLine", "LiveLine"]));
    expect(text("status-text")).toBe("正在摘要 · 已 1 分 01 秒");
    act(() => void (model.run.progress.value = { phase: "digest", message: "正在摘要", current: 2, total: 10 }));
    await settle(250);
    expect(text("status-text")).toBe("正在摘要 · 已 0 秒");
    act(() => void (model.run.running.value = false));
  });

  it("lists the history with its marks, opens and deletes runs, and Escape closes the drawers", async () => {
    const now = Date.now();
    const incompleteDemo = runView("b", {
      keyword: "风扇",
      demo: true,
      savedAt: now - 55 * 60_000,
      report: { incomplete: true, stats: { plays: 0, likes: 0, commentsListed: 0, commentsPulled: 0, videoCount: 2 } },
    });
    const older = runView("a", {
      keyword: "防晒",
      country: "SG",
      savedAt: now - 11 * 3600_000,
      report: { stats: { plays: 0, likes: 0, commentsListed: 0, commentsPulled: 0, videoCount: 0 } },
    });
    const { find, findAll, text, click, model } = await mountWindow({ handsKind: "mock", setupComplete: true }, [
      older,
      incompleteDemo,
    ]);
    expect(text("status-text")).toBe("本地历史 · 演示数据 · 追问不重新搜");
    click("history-toggle");
    expect(find("history-drawer")?.getAttribute("aria-label")).toBe("研究历史");
    expect(find("history-drawer")?.querySelector(".history-hint")?.textContent).toBe("本机自动留最近 2 场，追问不重新搜。");
    expect(findAll("history-item").map((item) => item.textContent)).toEqual([
      "风扇 · 马来西亚 · 演示 · 不完整09:05 · 2 条样本",
      "防晒 · 新加坡昨天 23:00 · 0 条样本",
    ]);
    expect(findAll("history-row").map((row) => row.className)).toEqual(["history-row on", "history-row"]);
    expect(findAll("history-delete").map((button) => button.getAttribute("aria-label"))).toEqual(["删除 风扇", "删除 防晒"]);

    act(() => findAll("history-item")[1]!.click());
    await settle();
    expect(find("history-drawer")).toBeNull();
    expect(model.settings.settings.value.country).toBe("SG");
    expect(find("report")?.querySelector("h1")?.textContent).toBe("a");

    click("history-toggle");
    act(() => findAll("history-delete")[0]!.click());
    await settle();
    act(() => findAll("history-delete")[0]!.click());
    await settle();
    expect(find("history-drawer")?.textContent).toBe("还没有留下研究。跑完一场会自动写在这儿，不用点存储。");
    expect(find("report")?.querySelector("h1")?.textContent).toBe("a");

    click("log-toggle");
    expect(find("log-drawer")).not.toBeNull();
    act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(find("history-drawer")).toBeNull();
    expect(find("log-drawer")).not.toBeNull();
    act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(find("log-drawer")).toBeNull();
  });

  it("compares the report with the last run and the other market, and saves the comparison", async () => {
    const now = Date.now();
    const { native, find, findAll, text, click } = await mountWindow({ handsKind: "mock", setupComplete: true }, [
      runView("week1", { keyword: "空气炸锅", savedAt: now - 7 * 86400_000 }),
      runView("sg", { keyword: "空气炸锅", country: "SG", savedAt: now - 3600_000 }),
      runView("fan", { keyword: "风扇", savedAt: now - 1800_000 }),
      runView("week2", { keyword: "空气炸锅", savedAt: now }),
    ]);
    native.handle("compare_runs", (args) =>
      comparison({ title: `${args.a as string} 对比 ${args.b as string}`, markdown: `# ${args.a as string}/${args.b as string}\n` }),
    );
    native.handle("estimate_theme_pairing", () => ({ offered: true, tokensLow: 1, tokensHigh: 2, summary: "模型 1 次" }));
    native.handle("save_markdown", (args) => `/tmp/${args.name as string}`);
    expect(findAll("compare-bar")[0]?.textContent).toBe("和上次比对比新加坡");

    click("compare-market");
    await settle();
    expect(native.calls("compare_runs").map((call) => call.args)).toEqual([{ a: "week2", b: "sg" }]);
    expect(find("report")).toBeNull();
    expect(find("compare-bar")).toBeNull();
    expect(find("comparison")?.querySelector("h1")?.textContent).toBe("week2 对比 sg");
    expect(text("pairing-estimate")).toBe("预估：模型 1 次");
    click("save-brief");
    await settle();
    expect(native.calls("save_markdown")[0]?.args).toEqual({ name: "Zindra-对比-MY-MY-空气炸锅.md", contents: "# week2/sg\n" });
    expect(native.calls("export_brief")).toHaveLength(0);
    expect(text("status-text")).toBe("已保存");

    click("compare-close");
    expect(find("comparison")).toBeNull();
    click("compare-previous");
    await settle();
    expect(native.calls("compare_runs")[1]?.args).toEqual({ a: "week1", b: "week2" });

    // The drawer compares any other row with the run on screen.
    click("compare-close");
    click("history-toggle");
    expect(findAll("history-compare").map((button) => button.getAttribute("aria-label"))).toEqual([
      expect.stringMatching(/^对比 风扇 · 马来西亚 · /),
      expect.stringMatching(/^对比 空气炸锅 · 新加坡 · /),
      expect.stringMatching(/^对比 空气炸锅 · 马来西亚 · /),
    ]);
    act(() => findAll("history-compare")[0]!.click());
    await settle();
    expect(find("history-drawer")).toBeNull();
    expect(native.calls("compare_runs")[2]?.args).toEqual({ a: "week2", b: "fan" });

    // Opening another run takes the comparison off the paper.
    click("history-toggle");
    act(() => findAll("history-item")[1]!.click());
    await settle();
    expect(find("comparison")).toBeNull();
    expect(find("report")?.querySelector("h1")?.textContent).toBe("fan");
  });

  it("lists the log newest first in the colours of its levels", async () => {
    const { find, click, model } = await mountWindow({ handsKind: "tikhub", setupComplete: true });
    click("log-toggle");
    expect(find("log-drawer")?.textContent).toBe("还没有日志。");
    act(() => {
      model.log.add("info", "one");
      model.log.add("ok", "two");
      model.log.add("error", "three");
    });
    expect([...find("log-drawer")!.querySelectorAll("li")].map((li) => [li.textContent, li.className])).toEqual([
      ["three", "log-line error"],
      ["two", "log-line ok"],
      ["one", "log-line info"],
    ]);
  });

  it("shows the setup until it is finished, then the window with a word to try", async () => {
    const { root, model, find } = await mountWindow({});
    expect(find("keyword")).toBeNull();
    expect(root.querySelector("h1")).not.toBeNull();
    await act(() => model.finishSetup());
    expect(find("keyword")).not.toBeNull();
    expect((find("keyword") as HTMLInputElement).value).toBe("空气炸锅");
    expect(model.settings.settings.value.setupComplete).toBe(true);
  });
});
