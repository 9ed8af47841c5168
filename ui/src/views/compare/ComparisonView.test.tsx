import { render } from "preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { comparison, grownPair } from "../../features/compare/fixtures";
import type { CompareState } from "../../features/compare/store";
import { ComparisonView } from "./ComparisonView";

const mounted: HTMLElement[] = [];

interface Extra {
  estimate?: string | null;
  pairing?: boolean;
  allSharedVideos?: boolean;
  onPairThemes?: () => void;
  onShowAll?: () => void;
}

function draw(state: CompareState, extra: Extra = {}) {
  const root = document.createElement("div");
  document.body.append(root);
  mounted.push(root);
  const onClose = vi.fn();
  render(
    <ComparisonView
      state={state}
      estimate={extra.estimate ?? null}
      pairing={extra.pairing ?? false}
      allSharedVideos={extra.allSharedVideos ?? false}
      onClose={onClose}
      onPairThemes={extra.onPairThemes ?? (() => {})}
      onShowAllSharedVideos={extra.onShowAll ?? (() => {})}
    />,
    root,
  );
  return { root, onClose };
}

const texts = (root: ParentNode, selector: string) =>
  [...root.querySelectorAll<HTMLElement>(selector)].map((element) => element.textContent);

afterEach(() => {
  for (const root of mounted.splice(0)) render(null, root);
});

describe("the comparison", () => {
  it("sets both runs side by side: heads, figures with their changes, languages, verdicts", () => {
    const { root, onClose } = draw({ status: "ready", model: comparison() });
    const article = root.querySelector("article")!;
    expect(texts(article, "h1")).toEqual(["空气炸锅 · 马来西亚：12/9 对比 12/16"]);
    expect(texts(article, "h2")).toEqual(["A 12/9", "B 12/16", "热度", "评论里卡什么", "口播", "两边都抽到的视频", "结论和拍摄角度"]);
    expect(article.querySelector(".report-kicker")?.textContent).toBe("对比同一个词，前后两场");
    expect(texts(article, "[data-testid=compare-head-A] p")).toEqual([
      "空气炸锅 · 马来西亚",
      "12/9 10:00",
      "10 条样本 · 已拉 800 条评论",
      "真数据",
    ]);
    expect(texts(article, "[data-testid=compare-figures] tbody tr")).toEqual([
      "播放10万13.8万多了 38%+3.8万",
      "赞播比5.0%4.4%低了 0.6 个百分点-0.6 个百分点",
    ]);
    expect([...article.querySelectorAll("[data-testid=compare-figures] .chg")].map((chg) => chg.className)).toEqual([
      "chg up",
      "chg down",
    ]);
    expect(texts(article, ".compare-figures.compact tbody tr")).toEqual(["华语4/103/8"]);
    expect(article.querySelector("[data-testid=compare-videos]")).toBeNull();
    expect(texts(article, ".report-note")).toContain("两边没有抽到同一条视频。");
    expect(texts(article, ".compare-verdict .report-lead")).toEqual(["先拍 a", "先拍 b"]);
    expect(texts(article, ".compare-angles li")).toEqual(["拍运费表开场报价。", "拍运费表开场报价。"]);

    (root.querySelector("[data-testid=compare-close]") as HTMLElement).click();
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("draws each obstacle as paired bars, A above B, each against its own sample, with both checked quotes", () => {
    const { root } = draw({ status: "ready", model: comparison() });
    const pairs = [...root.querySelectorAll<HTMLElement>("[data-testid=compare-pair]")];
    const bars = (pair: HTMLElement) =>
      [...pair.querySelectorAll<HTMLElement>(".compare-bar-row")].map((row) => [
        row.querySelector(".compare-bar-label")?.textContent,
        row.querySelector<HTMLElement>(".bar-fill")?.style.width,
        row.querySelector(".compare-bar-count")?.textContent,
      ]);
    expect(pairs.map((pair) => pair.querySelector(".bar-head")?.textContent)).toEqual([
      "东马运费多了 150%",
      "尺码只在 12/9",
      "电压只在 12/16",
    ]);
    expect(bars(pairs[0]!)).toEqual([
      ["A · 12/9", "30%", "3/10 条"],
      ["B · 12/16", "75%", "6/8 条 · 约 40 评"],
    ]);
    expect(bars(pairs[1]!)).toEqual([
      ["A · 12/9", "30%", "3/10 条"],
      ["B · 12/16", "0%", "没提到"],
    ]);
    expect(bars(pairs[2]!)).toEqual([
      ["A · 12/9", "0%", "没提到"],
      ["B · 12/16", "75%", "6/8 条 · 约 40 评"],
    ]);
    expect([...root.querySelectorAll(".compare-bars .chg")].map((chg) => chg.className)).toEqual([
      "chg up",
      "chg down",
      "chg up",
    ]);
    // A's quote is a commenter's; B's was not found among B's comments.
    expect(texts(pairs[0]!, "blockquote")).toEqual(["Postage to Sabah berapa?"]);
    expect(texts(pairs[0]!, ".quote-mark")).toEqual(["✓ 样本评论原话", "⚠ 样本评论里没找到这句原话"]);
    expect(texts(pairs[0]!, ".quote-unchecked p")).toEqual(["运费太贵"]);
    expect(texts(pairs[0]!, ".compare-quote-side")).toEqual(["A", "B"]);
    expect(pairs[1]!.querySelector(".compare-quote")).toBeNull();
  });

  it("offers the pairing step with its estimate first, and marks the model's pairs once it ran", () => {
    const onPairThemes = vi.fn();
    const waiting = draw({ status: "ready", model: comparison() }, { onPairThemes }).root;
    expect(waiting.querySelector("[data-testid=pairing-estimate]")?.textContent).toBe("正在估算花费…");
    expect(waiting.querySelector<HTMLButtonElement>("[data-testid=pairing-run]")?.disabled).toBe(true);

    const ready = draw({ status: "ready", model: comparison() }, { estimate: "模型 1 次 · 约 200–900 tokens · 约 $0.0000", onPairThemes }).root;
    expect(ready.querySelector("[data-testid=pairing-estimate]")?.textContent).toBe("预估：模型 1 次 · 约 200–900 tokens · 约 $0.0000");
    ready.querySelector<HTMLButtonElement>("[data-testid=pairing-run]")!.click();
    expect(onPairThemes).toHaveBeenCalledOnce();

    const busy = draw({ status: "ready", model: comparison() }, { estimate: "s", pairing: true }).root;
    expect(busy.querySelector<HTMLButtonElement>("[data-testid=pairing-run]")?.textContent).toBe("模型在配对…");
    expect(busy.querySelector<HTMLButtonElement>("[data-testid=pairing-run]")?.disabled).toBe(true);

    const joined = comparison({
      obstacles: [{ ...grownPair, pairedBy: "model", b: { ...grownPair.b!, theme: "运费太贵" } }],
      pairing: { unpairedA: 0, unpairedB: 0, ran: true, pairsFound: 1, costSummary: "模型 1 次 · $0.0000 · 0.1 秒", estimateSummary: "模型 1 次 · 约 $0.0000" },
    });
    const done = draw({ status: "ready", model: joined }).root;
    expect(done.querySelector("[data-testid=pairing-offer]")).toBeNull();
    expect(done.querySelector("[data-testid=pairing-done]")?.textContent).toBe(
      "模型配对：配上 1 对 · 花费 模型 1 次 · $0.0000 · 0.1 秒（预估 模型 1 次 · 约 $0.0000）",
    );
    expect(done.querySelector(".compare-tag")?.textContent).toBe("模型配对");
    expect(texts(done, ".compare-pair .report-note")).toEqual(["A「东马运费」· B「运费太贵」"]);
  });

  it("lists the first shared videos with their plays and the rest on request", () => {
    const sharedVideos = Array.from({ length: 12 }, (_, index) => ({
      id: `v${index}`,
      title: `视频 ${index}`,
      plays: { ...comparison().figures[0]!, aText: "10万", bText: "13.8万" },
    }));
    const onShowAll = vi.fn();
    const first = draw({ status: "ready", model: comparison({ sharedVideos }) }, { onShowAll }).root;
    const rows = texts(first, "[data-testid=compare-videos] li");
    expect(rows).toHaveLength(10);
    expect(rows[0]).toBe("视频 010万 → 13.8万 播多了 38%");
    first.querySelector<HTMLButtonElement>("[data-testid=shared-videos-all]")!.click();
    expect(onShowAll).toHaveBeenCalledOnce();
    expect(first.querySelector("[data-testid=shared-videos-all]")?.textContent).toBe("全部 12 条");

    const all = draw({ status: "ready", model: comparison({ sharedVideos }) }, { allSharedVideos: true }).root;
    expect(texts(all, "[data-testid=compare-videos] li")).toHaveLength(12);
    expect(all.querySelector("[data-testid=shared-videos-all]")).toBeNull();
  });

  it("says when the two runs cannot be compared in substance, and draws outside text as text", () => {
    const model = comparison({
      comparable: false,
      notes: ["12/9 是演示数据，12/16 是真数据：两边只能对照样子，数字和原话不能当实质对比。"],
      a: { ...comparison().a, demo: true, dataMode: "demo", verdict: "<img src=x onerror=alert(1)>" },
      obstacles: [{ ...grownPair, theme: "<b>运费</b>" }],
    });
    const { root } = draw({ status: "ready", model });
    expect(texts(root, "[data-testid=compare-note]")).toEqual([model.notes[0]]);
    expect(root.querySelector("[data-testid=compare-note]")?.className).toBe("report-demo");
    expect(root.querySelector("[data-testid=compare-head-A] .compare-mode")?.textContent).toBe("演示数据");
    expect(root.querySelector("img")).toBeNull();
    expect(root.querySelector(".compare-theme b")).toBeNull();
    expect(root.querySelector(".compare-theme")?.textContent).toBe("<b>运费</b>");
  });

  it("shows a comparison on its way and one that failed", () => {
    expect(draw({ status: "loading", a: "a", b: "b" }).root.querySelector("article")?.getAttribute("aria-busy")).toBe("true");
    const failed = draw({ status: "failed", message: "这是同一场研究，换一场来对比。" }).root;
    expect(failed.querySelector("[data-testid=compare-failed]")?.textContent).toBe("对比没做成：这是同一场研究，换一场来对比。");
    expect(draw({ status: "closed" }).root.childElementCount).toBe(0);
  });
});
