import { describe, expect, it } from "vitest";
import type { ComparisonModel } from "../../model/compare";
import type { BrainChoice } from "../../model/engine";
import { createLogStore } from "../log/store";
import { createFakeNative, deferred } from "../run/fake-native";
import { comparison } from "./fixtures";
import { comparisonFileName, createCompareStore, pairingOffered } from "./store";

function setup() {
  const native = createFakeNative();
  const log = createLogStore();
  const brains: boolean[] = [];
  const statuses: string[] = [];
  const compare = createCompareStore({
    host: native.host,
    log,
    brain: async (quiet): Promise<BrainChoice> => {
      brains.push(quiet);
      return { kind: "demo" };
    },
    setStatus: (text) => statuses.push(text),
  });
  const lines = () => log.entries.value.map((entry) => [entry.level, entry.message]);
  const model = () => (compare.state.value.status === "ready" ? compare.state.value.model : null);
  return { native, log, compare, brains, statuses, lines, model };
}

describe("the comparison store", () => {
  it("opens the native comparison and, with themes to pair, the step's estimate", async () => {
    const { native, compare, brains, model } = setup();
    native.handle("compare_runs", () => comparison());
    native.handle("estimate_theme_pairing", () => ({ offered: true, tokensLow: 200, tokensHigh: 900, summary: "模型 1 次 · 约 200–900 tokens · 约 $0.0000" }));
    await compare.open("a", "b", "b");
    expect(native.calls("compare_runs")[0]!.args).toEqual({ a: "a", b: "b" });
    expect(model()?.title).toBe("空气炸锅 · 马来西亚：12/9 对比 12/16");
    expect(native.calls("estimate_theme_pairing")[0]!.args).toEqual({ a: "a", b: "b", brain: { kind: "demo" } });
    expect(compare.estimate.value).toBe("模型 1 次 · 约 200–900 tokens · 约 $0.0000");
    expect(brains).toEqual([true]);
  });

  it.each([
    ["nothing one-sided on A", { unpairedA: 0, unpairedB: 2, ran: false, pairsFound: 0 }, false],
    ["nothing one-sided on B", { unpairedA: 1, unpairedB: 0, ran: false, pairsFound: 0 }, false],
    ["one-sided themes on both sides", { unpairedA: 1, unpairedB: 1, ran: false, pairsFound: 0 }, true],
    ["the step already ran", { unpairedA: 1, unpairedB: 1, ran: true, pairsFound: 1 }, false],
  ])("offers the pairing step only with %s", async (_, pairing, offered) => {
    const { native, compare } = setup();
    native.handle("compare_runs", () => comparison({ pairing }));
    native.handle("estimate_theme_pairing", () => ({ offered, tokensLow: 1, tokensHigh: 2, summary: "s" }));
    await compare.open("a", "b", "b");
    expect(pairingOffered(comparison({ pairing }))).toBe(offered);
    expect(native.calls("estimate_theme_pairing")).toHaveLength(offered ? 1 : 0);
  });

  it("shows a failed comparison and logs it", async () => {
    const { native, compare, lines } = setup();
    native.handle("compare_runs", () => {
      throw new Error("本地历史里没有这场研究了（可能已删掉，或被挤出最近 30 场）。");
    });
    await compare.open("a", "gone", "a");
    expect(compare.state.value).toEqual({ status: "failed", message: "本地历史里没有这场研究了（可能已删掉，或被挤出最近 30 场）。" });
    expect(lines()).toEqual([["error", "对比没做成：本地历史里没有这场研究了（可能已删掉，或被挤出最近 30 场）。"]]);
  });

  it("lets a newer comparison or a close outdate the answers still on their way", async () => {
    const { native, compare, model } = setup();
    native.handle("estimate_theme_pairing", () => ({ offered: true, tokensLow: 1, tokensHigh: 2, summary: "s" }));
    const first = deferred<ComparisonModel>();
    native.handle("compare_runs", () => first.promise);
    const opening = compare.open("a", "b", "b");
    expect(compare.state.value.status).toBe("loading");
    native.handle("compare_runs", () => comparison({ title: "second" }));
    await compare.open("a", "c", "c");
    first.resolve(comparison({ title: "first" }));
    await opening;
    expect(model()?.title).toBe("second");

    const late = deferred<ComparisonModel>();
    native.handle("compare_runs", () => late.promise);
    const reopening = compare.open("a", "d", "d");
    compare.close();
    late.resolve(comparison());
    await reopening;
    expect(compare.state.value).toEqual({ status: "closed" });
  });

  it("lists every shared video only once asked, and forgets it for the next comparison", async () => {
    const { native, compare } = setup();
    native.handle("compare_runs", () => comparison({ pairing: { unpairedA: 0, unpairedB: 0, ran: false, pairsFound: 0 } }));
    await compare.open("a", "b", "b");
    expect(compare.allSharedVideos.value).toBe(false);
    compare.showAllSharedVideos();
    expect(compare.allSharedVideos.value).toBe(true);
    await compare.open("a", "c", "c");
    expect(compare.allSharedVideos.value).toBe(false);
  });

  it.each([
    ["the same run stays on show", "b", "ready"],
    ["another run comes on show", "c", "closed"],
    ["nothing is on show (a new run started)", null, "closed"],
  ])("follows the window: %s", async (_, shownId, status) => {
    const { native, compare } = setup();
    native.handle("compare_runs", () => comparison({ pairing: { unpairedA: 0, unpairedB: 0, ran: false, pairsFound: 0 } }));
    await compare.open("a", "b", "b");
    compare.followShown(shownId);
    expect(compare.state.value.status).toBe(status);
  });

  it("runs the pairing step once its estimate is shown, with the chosen brain, and logs its cost", async () => {
    const { native, compare, brains, lines, model } = setup();
    native.handle("compare_runs", (args) =>
      args.pairThemes
        ? comparison({ pairing: { unpairedA: 0, unpairedB: 0, ran: true, pairsFound: 1, costSummary: "模型 1 次 · $0.0000 · 0.1 秒" } })
        : comparison(),
    );
    const estimate = deferred<unknown>();
    native.handle("estimate_theme_pairing", () => estimate.promise);
    const opening = compare.open("a", "b", "b");
    await Promise.resolve();
    await compare.pairThemes();
    expect(native.calls("compare_runs")).toHaveLength(1);

    estimate.resolve({ offered: true, tokensLow: 1, tokensHigh: 2, summary: "模型 1 次" });
    await opening;
    const pairing = compare.pairThemes();
    expect(compare.pairing.value).toBe(true);
    await pairing;
    expect(native.calls("compare_runs")[1]!.args).toEqual({ a: "a", b: "b", pairThemes: true, brain: { kind: "demo" } });
    expect(brains).toEqual([true, false]);
    expect(model()?.pairing.ran).toBe(true);
    expect(compare.pairing.value).toBe(false);
    expect(lines()).toEqual([["ok", "模型配对主题：配上 1 对 · 模型 1 次 · $0.0000 · 0.1 秒"]]);

    await compare.pairThemes();
    expect(native.calls("compare_runs")).toHaveLength(2);
  });

  it("keeps the comparison when the pairing step fails", async () => {
    const { native, compare, lines, model } = setup();
    native.handle("compare_runs", (args) => {
      if (args.pairThemes) throw new Error("模型没有返回 JSON 对象");
      return comparison();
    });
    native.handle("estimate_theme_pairing", () => ({ offered: true, tokensLow: 1, tokensHigh: 2, summary: "s" }));
    await compare.open("a", "b", "b");
    await compare.pairThemes();
    expect(model()?.pairing.ran).toBe(false);
    expect(lines()).toEqual([["error", "模型配对没做成：模型没有返回 JSON 对象"]]);
  });

  it("saves the comparison's own Markdown under the markets and the word", async () => {
    const { native, compare, statuses, lines } = setup();
    native.handle("compare_runs", () => comparison({ pairing: { unpairedA: 0, unpairedB: 0, ran: false, pairsFound: 0 } }));
    native.handle("save_markdown", () => "/home/me/Zindra-对比-MY-MY-空气炸锅.md");
    await compare.save();
    expect(native.calls("save_markdown")).toHaveLength(0);
    await compare.open("a", "b", "b");
    await compare.save();
    expect(native.calls("save_markdown")[0]!.args).toEqual({
      name: "Zindra-对比-MY-MY-空气炸锅.md",
      contents: "# Zindra 对比：空气炸锅 · 马来西亚：12/9 对比 12/16\n",
    });
    expect(statuses).toEqual(["已保存"]);
    expect(lines()).toEqual([["ok", "已保存 /home/me/Zindra-对比-MY-MY-空气炸锅.md"]]);
    expect(comparisonFileName(comparison({ b: { ...comparison().b, country: "SG" } }))).toBe("Zindra-对比-MY-SG-空气炸锅.md");
  });
});
