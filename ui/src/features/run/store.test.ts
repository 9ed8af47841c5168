import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RunView } from "../../model/engine";
import type { WordPack } from "../../model/records";
import { pack, runView } from "../history/fixtures";
import { settingsKey, type UiSettings } from "../settings/settings";
import { createFakeNative, deferred } from "./fake-native";
import { brainLabel } from "./brain";
import { createWindowModel } from "./window";

const expanded: WordPack = {
  input: "空气炸锅",
  country: "MY",
  terms: [
    { term: "空气炸锅", lang: "zh", kept: true },
    { term: "air fryer", lang: "en", kept: true },
    { term: "penggoreng udara", lang: "ms", kept: true },
  ],
};

function memoryStorage(settings: Partial<UiSettings>) {
  const items = new Map([[settingsKey, JSON.stringify({ setupComplete: true, ...settings })]]);
  return {
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    stored: () => JSON.parse(items.get(settingsKey) ?? "{}") as UiSettings,
  };
}

// The window's stores over the real bridge, the test playing the native side:
// the expansion answers the pack above, the research a run made from the pack
// it was given, recorded in the native history.
async function openWindow(settings: Partial<UiSettings> = { handsKind: "mock" }, secrets: Record<string, string> = {}) {
  const native = createFakeNative();
  native.handle("get_secret", (args) => secrets[args.key as string] ?? null);
  native.handle("expand_word_pack", () => expanded);
  native.handle("run_research", (args) =>
    native.record(
      runView("research_1", {
        keyword: (args.wordPack as WordPack).input,
        country: args.country as "MY",
        wordPack: args.wordPack as WordPack,
        demo: true,
      }),
    ),
  );
  const storage = memoryStorage(settings);
  const model = createWindowModel(native.host, storage);
  await model.start();
  await vi.advanceTimersByTimeAsync(0);
  const lines = () => model.log.entries.value.map((entry) => entry.message);
  const errors = () => model.log.entries.value.filter((entry) => entry.level === "error").map((entry) => entry.message);
  return { native, model, run: model.run, storage, lines, errors };
}

describe("starting a run", () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_700_000_000_000 }));
  afterEach(() => vi.useRealTimers());

  it.each([
    ["blanks in demo-data mode", { handsKind: "mock" as const }, {}, "先输入关键词，演示可先搜空气炸锅", false],
    ["blanks with live data", { handsKind: "tikhub" as const }, { openrouter_key: "sk-1" }, "先输入关键词", false],
    [
      "live data without a usable brain",
      { handsKind: "tikhub" as const, brainKind: "cli" as const },
      { openrouter_key: "sk-1" },
      "先配脑子（本机 CLI 或 OpenRouter），或点下面用演示跑一遍",
      true,
    ],
  ])("refuses %s before anything runs", async (caseName, settings, secrets, status, refusal) => {
    const { native, model, run, errors } = await openWindow(settings, secrets);
    await run.start(caseName.startsWith("blanks") ? "  　 " : "空气炸锅");
    expect(run.statusText.value).toBe(status);
    expect(native.calls("expand_word_pack")).toEqual([]);
    expect(run.running.value).toBe(false);
    expect(model.overlays.logOpen.value).toBe(refusal);
    expect(errors()).toEqual(refusal ? ["没有可用的脑子，研究没启动"] : []);
  });

  it("waits for the brain look-up still in flight instead of refusing, and starts once", async () => {
    const native = createFakeNative();
    const presence = deferred<unknown>();
    native.handle("detect_clis", () => presence.promise);
    native.handle("get_secret", () => "sk-1");
    native.handle("expand_word_pack", () => expanded);
    native.handle("run_research", () => native.record(runView("r")));
    const model = createWindowModel(native.host, memoryStorage({ handsKind: "tikhub" }));
    void model.start();
    const first = model.run.start("空气炸锅");
    const second = model.run.start("空气炸锅");
    presence.resolve({ grok: false, claude: false, codex: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(model.run.statusText.value).not.toBe("先配脑子（本机 CLI 或 OpenRouter），或点下面用演示跑一遍");
    expect(native.calls("expand_word_pack")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(3000);
    await Promise.all([first, second]);
    expect(native.calls("run_research")[0]?.args.brain).toEqual({ kind: "openrouter", model: "" });
    model.dispose();
  });

  it("runs a demo research through the countdown, logging the brain twice and the countdown thrice", async () => {
    const { native, model, run, lines } = await openWindow();
    run.query.value = " 空气炸锅 ";
    const started = run.start();
    expect(run.running.value).toBe(true);
    expect(run.runBrainKind.value).toBe("demo");
    await vi.advanceTimersByTimeAsync(0);
    expect(run.wordPack.value).toEqual(expanded);
    expect(run.countdown.value).toBe(3);
    const labels: (number | null)[] = [];
    for (let i = 0; i < 3; i += 1) {
      labels.push(run.countdown.value);
      await vi.advanceTimersByTimeAsync(1000);
    }
    await started;
    expect(labels).toEqual([3, 2, 1]);
    expect(run.countdown.value).toBeNull();

    expect(native.calls("expand_word_pack")[0]?.args).toMatchObject({ keyword: "空气炸锅", country: "MY", brain: { kind: "demo" } });
    expect(native.calls("run_research")[0]?.args).toMatchObject({
      keyword: "空气炸锅",
      country: "MY",
      brain: { kind: "demo" },
      source: { kind: "mock" },
      wordPack: expanded,
      parallel: 4,
    });
    const runLines = lines().slice(lines().indexOf("演示：正在扩词"));
    expect(runLines).toEqual([
      "演示：正在扩词",
      "开始演示研究（内置马新假样本，不是 TikTok）",
      "脑子：演示",
      "词包可改，3s 后搜索",
      "词包可改，2s 后搜索",
      "词包可改，1s 后搜索",
      "正在连接数据源…",
      "脑子：演示",
    ]);
    expect(run.statusText.value).toBe("完成");
    expect(run.shown.value?.id).toBe("research_1");
    expect(run.running.value).toBe(false);
    expect(model.history.runs.value.map((row) => [row.id, row.demo])).toEqual([["research_1", true]]);
  });

  it("shows live progress and an incomplete brief", async () => {
    const { native, run } = await openWindow();
    const research = deferred<RunView>();
    native.handle("run_research", () => research.promise);
    const started = run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(3000);
    const runId = native.calls("run_research")[0]?.args.runId;
    native.progress(runId, { phase: "comments", message: "正在拉第 3/10 条视频的评论", current: 3, total: 10 });
    native.progress("another-run", { phase: "brief", message: "别人的" });
    expect(run.progress.value?.message).toBe("正在拉第 3/10 条视频的评论");
    expect(run.statusText.value).toBe("正在拉第 3/10 条视频的评论");
    research.resolve(runView("r", { report: { incomplete: true } }));
    await started;
    expect(run.statusText.value).toBe("不完整 brief");
  });

  it("keeps the market a start began with when the switch is used during its countdown", async () => {
    const { native, model, run } = await openWindow();
    const started = run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(1000);
    model.settings.update({ country: "SG" });
    await vi.advanceTimersByTimeAsync(2000);
    await started;
    expect(native.calls("run_research")[0]?.args.country).toBe("MY");
    expect(model.settings.settings.value.country).toBe("SG");
  });

  it("pauses for editing; a chip switched off and Enter search only the kept terms, in the newly chosen market", async () => {
    const { native, model, run, lines } = await openWindow();
    const started = run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(1000);
    run.toggleChip("air fryer", "en"); // outside editing: nothing
    expect(run.wordPack.value?.terms.every((term) => term.kept)).toBe(true);
    run.pauseForEdit();
    expect(run.countdown.value).toBeNull();
    await vi.advanceTimersByTimeAsync(1000);
    await started;
    expect(run.statusText.value).toBe("改词包后按回车继续");
    expect(native.calls("run_research")).toEqual([]);
    expect(lines().filter((line) => line.startsWith("词包可改"))).toEqual(["词包可改，3s 后搜索", "词包可改，2s 后搜索"]);

    run.toggleChip("air fryer", "en");
    model.settings.update({ country: "SG" });
    await run.submitQuery();
    const research = native.calls("run_research")[0]?.args;
    expect(research?.country).toBe("SG");
    expect((research?.wordPack as WordPack).country).toBe("MY");
    expect((research?.wordPack as WordPack).terms.map((term) => [term.term, term.kept])).toEqual([
      ["空气炸锅", true],
      ["air fryer", false],
      ["penggoreng udara", true],
    ]);
    expect(lines()).toContain("正在搜索");
    // Editing stays on: Enter keeps resuming with the shown pack.
    expect(run.packEditing.value).toBe(true);
    await run.submitQuery();
    expect(native.calls("run_research")).toHaveLength(2);
    expect(native.calls("expand_word_pack")).toHaveLength(1);
  });

  it("shows the pack's estimate during the countdown, and asks again when a chip is switched while editing", async () => {
    const { native, run } = await openWindow();
    const answers = [deferred<unknown>(), deferred<unknown>(), deferred<unknown>()];
    native.handle("estimate_run", () => answers[native.calls("estimate_run").length - 1]!.promise);
    const started = run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(0);
    expect(native.calls("estimate_run")[0]?.args).toMatchObject({
      keyword: "空气炸锅",
      country: "MY",
      brain: { kind: "demo" },
      source: { kind: "mock" },
      wordPack: expanded,
    });
    expect(run.estimate.value).toBeNull();
    answers[0]!.resolve({ summary: "三个词" });
    await vi.advanceTimersByTimeAsync(0);
    expect(run.estimate.value).toBe("三个词");

    run.pauseForEdit();
    await vi.advanceTimersByTimeAsync(1000);
    await started;
    run.toggleChip("air fryer", "en");
    run.toggleChip("penggoreng udara", "ms");
    const asked = native.calls("estimate_run").map((call) => (call.args.wordPack as WordPack).terms.filter((t) => t.kept).length);
    expect(asked).toEqual([3, 2, 1]);
    // The answer for the older pack arrives last and is not shown.
    answers[2]!.resolve({ summary: "一个词" });
    answers[1]!.resolve({ summary: "两个词" });
    await vi.advanceTimersByTimeAsync(0);
    expect(run.estimate.value).toBe("一个词");
  });

  it("runs on without an estimate when the engine cannot make one", async () => {
    const { native, run } = await openWindow();
    native.handle("estimate_run", () => {
      throw new Error("价格表拿不到");
    });
    const started = run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(3000);
    await started;
    expect(run.estimate.value).toBeNull();
    expect(run.statusText.value).toBe("完成");
  });

  it("ends with 研究已中止。 when the abort reaches the expansion in flight", async () => {
    const { native, model, run, errors } = await openWindow();
    const expansion = deferred<WordPack>();
    native.handle("expand_word_pack", () => expansion.promise);
    native.handle("abort_run", () => {
      expansion.reject(new Error("研究已中止。"));
      return null;
    });
    const started = run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(0);
    run.abort();
    await started;
    expect(native.calls("abort_run")[0]?.args.runId).toBe(native.calls("expand_word_pack")[0]?.args.runId);
    expect(run.statusText.value).toBe("研究已中止。");
    expect(errors()).toEqual(["研究已中止。"]);
    expect(model.overlays.logOpen.value).toBe(true);
    expect(run.running.value).toBe(false);
    expect(native.calls("run_research")).toEqual([]);
  });

  it("skips the countdown after an abort the expansion ignored, and stops the research at once", async () => {
    const { native, run } = await openWindow();
    const expansion = deferred<WordPack>();
    native.handle("expand_word_pack", () => expansion.promise);
    const started = run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(0);
    run.abort();
    expansion.resolve(expanded);
    await vi.advanceTimersByTimeAsync(0);
    await started;
    expect(run.countdown.value).toBeNull();
    const researchId = native.calls("run_research")[0]?.args.runId;
    expect(native.calls("abort_run").map((call) => call.args.runId)).toContain(researchId);
  });

  it("ignores 中止 in the first half second after it appeared", async () => {
    const { native, run } = await openWindow();
    native.handle("expand_word_pack", () => deferred<WordPack>().promise);
    void run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(300);
    run.abortFromButton();
    expect(native.calls("abort_run")).toEqual([]);
    await vi.advanceTimersByTimeAsync(250);
    run.abortFromButton();
    expect(native.calls("abort_run")).toHaveLength(1);
  });

  it("switches to demo data for a forced demo, and it stays so after a restart", async () => {
    const { run, storage } = await openWindow({ handsKind: "tikhub" });
    const started = run.start("空气炸锅", true);
    expect(storage.stored().handsKind).toBe("mock");
    await vi.advanceTimersByTimeAsync(3000);
    await started;
    const restarted = createWindowModel(createFakeNative().host, storage);
    expect(restarted.demoMode()).toBe(true);
  });

  it("reports a failed expansion in the status bar and opens the log", async () => {
    const { native, model, run, errors } = await openWindow();
    native.handle("expand_word_pack", () => {
      throw new Error("模型没有返回 JSON 对象");
    });
    await run.start("空气炸锅");
    expect(run.statusText.value).toBe("模型没有返回 JSON 对象");
    expect(errors()).toEqual(["模型没有返回 JSON 对象"]);
    expect(model.overlays.logOpen.value).toBe(true);
  });
});

describe("controls that do what they say", () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_700_000_000_000 }));
  afterEach(() => vi.useRealTimers());

  it("holds a stop made during the countdown natively before the research is sent", async () => {
    const { native, run } = await openWindow();
    const started = run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(1000);
    run.abort();
    // The countdown's second under way runs out; the next is not begun.
    await vi.advanceTimersByTimeAsync(1000);
    await started;
    const research = native.calls("run_research");
    expect(research).toHaveLength(1);
    const runId = research[0]!.args.runId;
    const stopFirst = native.sent.findIndex((message) => message.cmd === "abort_run" && message.args.runId === runId);
    expect(stopFirst).toBeGreaterThanOrEqual(0);
    expect(stopFirst).toBeLessThan(native.sent.indexOf(research[0]!));
    expect(run.countdown.value).toBeNull();
  });

  it("says the source is connecting from the moment the countdown ends", async () => {
    const { native, run, model } = await openWindow();
    native.handle("run_research", () => deferred<RunView>().promise);
    void run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(2999);
    expect(run.progress.value?.message).toBe("词包可改，1s 后搜索");
    await vi.advanceTimersByTimeAsync(1);
    expect(run.progress.value).toEqual({ phase: "search", message: "正在连接数据源…" });
    expect(run.statusText.value).toBe("正在连接数据源…");
    // The elapsed time counts from there, not from the last countdown second.
    await vi.advanceTimersByTimeAsync(5000);
    expect(model.ticker.elapsed.value).toBeGreaterThanOrEqual(5000);
    expect(model.ticker.elapsed.value).toBeLessThan(5250);
  });

  it.each([
    [
      "a resumed demo run without a model key",
      { handsKind: "mock" as const },
      {},
      { grok: false, claude: false, codex: false },
      { kind: "demo" },
      "脑子：演示",
    ],
    [
      "a run whose preferred CLI is missing while another is installed",
      { handsKind: "tikhub" as const, brainKind: "cli" as const, preferredCli: "claude" as const },
      {},
      { grok: false, claude: false, codex: true },
      { kind: "cli", cli: "codex" },
      "脑子：本机 Codex",
    ],
    [
      "an OpenRouter run",
      { handsKind: "tikhub" as const },
      { openrouter_key: "sk-1" },
      { grok: false, claude: false, codex: false },
      { kind: "openrouter", model: "" },
      "脑子：OpenRouter",
    ],
  ])("labels the brain that actually runs: %s", async (_case, settings, secrets, clis, brain, label) => {
    const { native, model, run } = await openWindow(settings, secrets);
    native.handle("detect_clis", () => clis);
    await model.brain.check();
    const research = deferred<RunView>();
    native.handle("run_research", () => research.promise);
    run.wordPack.value = expanded;
    const resumed = run.resume();
    await vi.advanceTimersByTimeAsync(0);
    expect(native.calls("run_research")[0]?.args.brain).toEqual(brain);
    expect(brainLabel(run.runBrainKind.value, model.settings.settings.value, run.runBrain.value)).toBe(label);
    research.resolve(runView("r"));
    await resumed;
  });

  it.each([
    ["a custom server by its host", { handsKind: "custom" as const, customMcpUrl: "https://mcp.example.com:8443/mcp" }, "mcp.example.com:8443"],
    ["a custom server without an address", { handsKind: "custom" as const, customMcpUrl: "" }, "自定义 MCP"],
    ["TikHub as TikHub", { handsKind: "tikhub" as const }, "TikHub"],
  ])("names the live source in the log: %s", async (_case, settings, name) => {
    const { run, lines } = await openWindow(settings, { openrouter_key: "sk-1" });
    const started = run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(3000);
    await started;
    expect(lines()).toContain(`开始研究（${name} 真数据）`);
    expect(lines().filter((line) => line.includes("TikHub")).length).toBe(name === "TikHub" ? 1 : 0);
  });

  it("refuses a keyword beyond the bound with the engine's line, and takes one at the bound", async () => {
    const { native, run } = await openWindow();
    await run.start("锅".repeat(101));
    expect(run.statusText.value).toBe("关键词太长：最多 100 个字，现在 101 个。写一个品类或卖点词就好。");
    expect(native.calls("expand_word_pack")).toEqual([]);
    expect(run.running.value).toBe(false);
    const started = run.start(` ${"锅".repeat(100)} `);
    await vi.advanceTimersByTimeAsync(3000);
    await started;
    expect(native.calls("expand_word_pack")[0]?.args.keyword).toBe("锅".repeat(100));
  });

  it("shows the estimate during the run, narrowed once the search has found videos", async () => {
    const { native, run } = await openWindow();
    const research = deferred<RunView>();
    native.handle("run_research", () => research.promise);
    const started = run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(3000);
    expect(run.estimate.value).toBe("模型 1–11 次 · 约 $0.0000；数据 4–18 次 · 约 $0.0000");
    expect(run.estimateVideos.value).toBeNull();
    const runId = native.calls("run_research")[0]?.args.runId;
    native.estimate("another-run", 9, "别人的");
    native.estimate(runId, 3, "模型 1–4 次；数据 9–126 次");
    expect([run.estimate.value, run.estimateVideos.value]).toEqual(["模型 1–4 次；数据 9–126 次", 3]);
    research.resolve(runView("r"));
    await started;
    await vi.advanceTimersByTimeAsync(0);
    // Narrowed for the run that ended: the pack is estimated afresh.
    expect(run.estimateVideos.value).toBeNull();
    expect(native.calls("estimate_run")).toHaveLength(2);
    expect(run.estimate.value).toBe("模型 1–11 次 · 约 $0.0000；数据 4–18 次 · 约 $0.0000");
  });
});

describe("brains for a run", () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_700_000_000_000 }));
  afterEach(() => vi.useRealTimers());

  it("uses the installed CLI, labelled with the slow-CLI panel", async () => {
    const { native, model, run, lines } = await openWindow({ handsKind: "tikhub", brainKind: "cli", preferredCli: "claude" });
    native.handle("detect_clis", () => ({ grok: false, claude: true, codex: false }));
    await model.brain.check();
    const started = run.start("空气炸锅");
    expect(run.runBrainKind.value).toBe("cli");
    expect(brainLabel(run.runBrainKind.value, model.settings.settings.value)).toBe("脑子：本机 Claude Code");
    await vi.advanceTimersByTimeAsync(3000);
    await started;
    expect(native.calls("run_research")[0]?.args).toMatchObject({ brain: { kind: "cli", cli: "claude" }, source: { kind: "tikhub" } });
    expect(lines()).toContain("开始研究（TikHub 真数据）");
    expect(lines().filter((line) => line === "脑子：Claude Code")).toHaveLength(2);
  });

  it("asks OpenRouter with the chosen model, the custom server by its address, and as many calls at once as set", async () => {
    const { native, model, run, lines } = await openWindow(
      { handsKind: "custom", customMcpUrl: "http://127.0.0.1:9/mcp", openrouterModel: "vendor/model-x", parallelCalls: 2 },
      { openrouter_key: "sk-1" },
    );
    expect(model.brain.ready.value).toBe(true);
    const started = run.start("空气炸锅");
    await vi.advanceTimersByTimeAsync(3000);
    await started;
    expect(native.calls("run_research")[0]?.args).toMatchObject({
      brain: { kind: "openrouter", model: "vendor/model-x" },
      source: { kind: "custom", url: "http://127.0.0.1:9/mcp" },
      parallel: 2,
    });
    expect(lines()).toContain("脑子：OpenRouter · vendor/model-x");
  });

  it("fails the resume when the chosen CLI has gone", async () => {
    const { run, errors } = await openWindow({ handsKind: "tikhub", brainKind: "cli" });
    run.wordPack.value = pack("风扇");
    await run.resume();
    expect(run.statusText.value).toBe("本机 CLI 不可用，请改选 OpenRouter 或检查是否已安装。");
    expect(errors()).toEqual(["本机 CLI 不可用，请改选 OpenRouter 或检查是否已安装。"]);
  });
});

describe("follow-ups, saving and saved runs", () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_700_000_000_000 }));
  afterEach(() => vi.useRealTimers());

  async function withHistory() {
    const opened = await openWindow();
    opened.native.record(runView("old", { keyword: "风扇", country: "SG" }));
    opened.native.record(runView("new"));
    await opened.model.history.load();
    return opened;
  }

  it("answers a follow-up on an older run and moves it to the top", async () => {
    const { native, model, run, lines } = await withHistory();
    await run.openSaved(model.history.runs.value[1]!);
    run.followUpText.value = "  价格怎么说？ ";
    const asked = run.askFollowUp();
    expect(run.progress.value).toEqual({ phase: "followup", message: "正在回答追问" });
    await asked;
    await vi.advanceTimersByTimeAsync(0);
    expect(native.calls("ask_follow_up")[0]?.args).toMatchObject({ id: "old", question: "价格怎么说？", brain: { kind: "demo" } });
    expect(model.history.runs.value.map((row) => row.id)).toEqual(["old", "new"]);
    expect(run.shown.value?.report.messages.map((message) => message.content)).toEqual([
      "# brief",
      "价格怎么说？",
      "答：价格怎么说？",
    ]);
    expect(run.followUpText.value).toBe("");
    expect(run.statusText.value).toBe("追问完成");
    expect(lines().slice(-2)).toEqual(["脑子：演示", "追问完成"]);
  });

  it("cancels a follow-up with 中止", async () => {
    const { native, model, run } = await withHistory();
    await run.openSaved(model.history.runs.value[0]!);
    const answer = deferred<unknown>();
    native.handle("ask_follow_up", () => answer.promise);
    native.handle("abort_run", () => {
      answer.reject(new Error("研究已中止。"));
      return null;
    });
    run.followUpText.value = "还有吗";
    const asked = run.askFollowUp();
    await vi.advanceTimersByTimeAsync(600);
    run.abortFromButton();
    await asked;
    expect(run.statusText.value).toBe("研究已中止。");
    expect(run.followUpText.value).toBe("还有吗");
  });

  it("saves the brief under the current market's name; a cancelled dialog changes nothing", async () => {
    const { native, model, run, lines } = await withHistory();
    await run.openSaved(model.history.runs.value[0]!);
    model.settings.update({ country: "SG" });
    native.handle("save_markdown", () => null);
    await run.save();
    const status = run.statusText.value;
    native.handle("save_markdown", (args) => `/home/u/${args.name as string}`);
    await run.save();
    expect(native.calls("save_markdown").map((call) => call.args)).toEqual([
      { name: "Zindra-SG-词new.md", contents: "# new" },
      { name: "Zindra-SG-词new.md", contents: "# new" },
    ]);
    expect(status).toBe("本地历史 · 追问不重新搜");
    expect(run.statusText.value).toBe("已保存");
    expect(lines().slice(-1)[0]).toBe("已保存 /home/u/Zindra-SG-词new.md");
  });

  it("opens a saved run with its market, pack and keyword, and closes the drawer", async () => {
    const { native, model, run } = await withHistory();
    model.overlays.historyOpen.value = true;
    await run.openSaved(model.history.runs.value[1]!);
    expect(native.calls("open_run").map((call) => call.args)).toEqual([{ id: "old" }]);
    expect(run.shown.value?.report.verdict).toBe("old");
    expect(model.settings.settings.value.country).toBe("SG");
    expect(run.query.value).toBe("风扇");
    expect(run.wordPack.value?.input).toBe("风扇");
    expect(model.overlays.historyOpen.value).toBe(false);
    native.record(runView("demo", { demo: true }));
    await model.history.load();
    await run.openSaved(model.history.runs.value[0]!);
    expect(run.statusText.value).toBe("本地历史 · 演示数据 · 追问不重新搜");
  });

  it("keeps the drawer open and the run on show when a run has gone meanwhile", async () => {
    const { native, model, run, errors } = await withHistory();
    await run.openSaved(model.history.runs.value[1]!);
    model.overlays.historyOpen.value = true;
    const gone = model.history.runs.value[0]!;
    native.history.splice(0, 1);
    await run.openSaved(gone);
    await vi.advanceTimersByTimeAsync(0);
    expect(run.shown.value?.id).toBe("old");
    expect(model.overlays.historyOpen.value).toBe(true);
    expect(errors()).toEqual(["本地历史里没有这场研究了（可能已删掉，或被挤出最近 30 场）。"]);
    expect(model.history.runs.value.map((row) => row.id)).toEqual(["old"]);
  });

  it("opens on the newest stored run at start-up", async () => {
    const native = createFakeNative();
    native.record(runView("a"));
    native.record(runView("b", { keyword: "风扇", country: "SG" }));
    const model = createWindowModel(native.host, memoryStorage({}));
    await model.start();
    expect(model.run.shown.value?.id).toBe("b");
    expect(model.run.query.value).toBe("风扇");
    expect(model.run.statusText.value).toBe("本地历史 · 追问不重新搜");
    expect(model.settings.settings.value.country).toBe("SG");
    model.dispose();
  });
});
