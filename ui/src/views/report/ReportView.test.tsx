import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { obstacle, reportModel, sortRule, video } from "../../testing/report-fixtures";
import type { ReportModel } from "../../model/engine";
import type { NumberCheck, SessionMessage } from "../../model/records";
import { drawSettled } from "../../testing/draw-settled";
import { demoNotice, ReportView } from "./ReportView";

const mounted: HTMLElement[] = [];

// A root in the page, taken down after each test.
function mountedRoot(): HTMLElement {
  const root = document.createElement("div");
  document.body.append(root);
  mounted.push(root);
  return root;
}

// The report as its first frame shows it.
function drawFirstFrame(model: ReportModel, onOpenVideo?: (url: string) => void) {
  const root = mountedRoot();
  render(<ReportView model={model} dim={false} onOpenVideo={onOpenVideo} />, root);
  return root;
}

// The report once its frames have been painted and the rest drawn.
function draw(model: ReportModel, onOpenVideo?: (url: string) => void) {
  const root = mountedRoot();
  drawSettled(<ReportView model={model} dim={false} onOpenVideo={onOpenVideo} />, root);
  return root;
}

const texts = (root: ParentNode, selector: string) =>
  [...root.querySelectorAll<HTMLElement>(selector)].map((element) => element.textContent);

// "selector" reads the element's text, "selector | width" its bar width;
// null means the element is absent.
function read(root: HTMLElement, key: string): string | null {
  const [selector, what] = key.split(" | ") as [string, string | undefined];
  const element = root.querySelector<HTMLElement>(selector);
  if (!element) return null;
  return what === "width" ? element.style.width : element.textContent;
}

afterEach(() => {
  for (const root of mounted.splice(0)) render(null, root);
});

describe("the report", () => {
  it("shows the answer first: verdict, angles, heat, obstacles, why, sample, sort rule", () => {
    const root = draw(reportModel({ efficiency: { title: "三秒出价", likeRate: 0.125, playCount: 300000 } }));
    const article = root.querySelector("article")!;
    expect(article.className).toBe("report");
    expect(texts(article, "h1")).toEqual(["先拍东马运费，再拍 Shopee 比价。"]);
    expect(texts(article, "h2")).toEqual(["该拍这三条", "热度", "评论里卡什么", "为什么像会火", "样本分层"]);
    expect(article.querySelector(".report-kicker")?.textContent).toBe("空气炸锅 · 马来西亚近 7/28 天 · 10 条样本");

    const first = article.querySelector(".shoot li")!;
    expect(first.querySelector("b")?.textContent).toBe("1");
    expect(first.querySelector("h3")?.textContent).toBe("拍东马运费");
    expect(first.querySelector("p")?.textContent).toBe("开场正面回答「东马运费」。");
    expect(first.querySelector("blockquote")?.textContent).toBe("Postage to Sabah berapa?");
    expect(first.querySelector("small")?.textContent).toBe("出现在 6/10 条、约 400 条评论");
    // An angle with only a title shows nothing empty under it.
    expect(article.querySelectorAll(".shoot li")[1]?.querySelector(".shoot-body")?.children.length).toBe(1);

    expect(article.querySelector(".report-lead")?.textContent).toBe("样本里 4/10 条过 10 万播；不是全网榜单");
    expect(texts(article, ".report-stats dt")).toEqual(["播放", "点赞", "视频评", "已拉评论"]);
    expect(texts(article, ".report-stats dd")).toEqual(["123.5万", "6.2万", "4321", "2400"]);
    expect(article.querySelector(".report-callout")?.textContent).toBe("互动效率最高是「三秒出价」· 赞播比 13% · 30万 播");
    expect(texts(article, ".report-note")).toEqual(["只是本次搜到的样本，不是全网榜单。", "还想看下一支：想看安装（2/10）"]);

    expect(texts(article, ".hits li")).toEqual(["三秒内出价格", "东马包邮写在封面"]);
    expect(article.querySelector(".report-langs")?.textContent).toBe("口播 英巫华混 6 · 华语 4");
    expect(texts(article, ".ranks .rank-no")).toEqual(["1", "2", "3"]);
    expect(texts(article, ".ranks .bar-head strong")).toEqual(["30万", "10万", "5万"]);
    expect(article.querySelector(".ranks small")?.textContent).toBe("1.5万 赞 · 赞播 5.0% · 120 评");
    expect(article.lastElementChild?.className).toBe("report-foot");
    expect(article.lastElementChild?.textContent).toBe(sortRule);
    for (const track of article.querySelectorAll(".bar-track")) expect(track.getAttribute("aria-hidden")).toBe("true");
  });

  const live = reportModel();
  const noVideos = reportModel({
    incomplete: true,
    gaps: ["拉评论前被停止"],
    stats: { plays: 0, likes: 0, commentsListed: 0, commentsPulled: 0, videoCount: 0 },
    heatHeadline: "这次没有样本",
    heatNote: "",
    whyHitHeadline: "",
    whyHitPoints: [],
    languages: [],
    obstacles: [],
    contentWants: [{ ...obstacle("想看下一条", 1, 10), kind: "content" }],
    angles: [],
    videos: [],
  });
  it.each<[string, ReportModel, Record<string, string | null>]>([
    ["a live sample", live, { ".report-kicker-detail": "近 7/28 天 · 10 条样本", ".report-demo": null, ".report-gap": null }],
    ["demo data", { ...live, demo: true }, { ".report-kicker-detail": "近 7/28 天 · 10 条样本 · 演示", ".report-demo": demoNotice }],
    [
      "an incomplete demo brief with gaps",
      { ...live, demo: true, incomplete: true, gaps: ["评论没拉全", "摘要退回主题"] },
      { ".report-kicker-detail": "近 7/28 天 · 10 条样本 · 不完整 · 演示", ".report-gap": "缺口：评论没拉全；摘要退回主题" },
    ],
    ["an incomplete brief without gaps", { ...live, incomplete: true }, { ".report-kicker-detail": "近 7/28 天 · 10 条样本 · 不完整", ".report-gap": null }],
    [
      "the obstacle 东马运费 at 6/10 with 400 comments",
      live,
      { ".bars li:nth-child(1) em": "6/10 条 · 约 400 评", ".bars li:nth-child(1) .bar-fill | width": "60%", ".bars li:nth-child(2) em": "3/10 条" },
    ],
    [
      "an obstacle claiming 12 of 10",
      { ...live, obstacles: [obstacle("运费", 6, 10), obstacle("保修", 12, 10), obstacle("尺寸", 3, 20)] },
      {
        ".bars li:nth-child(1) .bar-fill | width": "50%",
        ".bars li:nth-child(2) .bar-fill | width": "100%",
        ".bars li:nth-child(3) .bar-fill | width": "15%",
      },
    ],
    [
      "the most played video and one with a third of its plays",
      { ...live, videos: [video("a", 300000), video("b", 100000), video("c", 1)] },
      { ".ranks li:nth-child(1) .bar-fill | width": "100%", ".ranks li:nth-child(2) .bar-fill | width": "33%", ".ranks li:nth-child(3) .bar-fill | width": "0%" },
    ],
    [
      "a video with a like rate of 0 and no comments",
      { ...live, videos: [video("a", 5000, { likeCount: 0, likeRate: 0, commentCount: 0 })] },
      { ".ranks small": "0 赞" },
    ],
    [
      "a run stopped before any video",
      noVideos,
      {
        ".report-kicker-detail": "近 7/28 天 · 0 条样本 · 不完整",
        h1: live.verdict,
        ".shoot": null,
        ".bars": null,
        // Content wishes live inside the obstacles block only.
        ".report-note": null,
        ".hits": null,
        ".ranks": null,
        ".report-stats": "播放0点赞0视频评0已拉评论0",
        ".report-foot": sortRule,
      },
    ],
  ])("%s", (_, model, expected) => {
    const root = draw(model);
    for (const [key, value] of Object.entries(expected)) expect(read(root, key), key).toBe(value);
  });

  it("leaves the why block out when it has nothing, and keeps it for languages alone", () => {
    const empty = { whyHitHeadline: "", whyHitPoints: [], languages: [] };
    expect(texts(draw(reportModel(empty)), "h2")).not.toContain("为什么像会火");
    const languagesOnly = draw(reportModel({ ...empty, languages: [{ key: "th", label: "th", count: 2 }] }));
    expect(texts(languagesOnly, "h2")).toContain("为什么像会火");
    const why = [...languagesOnly.querySelectorAll("section")].find((section) => section.querySelector("h2")?.textContent === "为什么像会火");
    expect([...why!.children].map((child) => child.className || child.tagName)).toEqual(["H2", "report-langs"]);
    expect(why!.querySelector(".report-langs")?.textContent).toBe("口播 th 2");
  });

  it("shows the follow-up thread after the brief, with who said what", () => {
    const one = draw(reportModel());
    expect(one.querySelector(".thread")).toBeNull();
    const root = draw(
      reportModel({
        messages: [
          { role: "assistant", content: "# brief" },
          { role: "user", content: "东马运费怎么拍？" },
          { role: "assistant", content: "结论：**先拍运费**。" },
        ],
      }),
    );
    const bubbles = [...root.querySelectorAll(".thread .bubble")];
    expect(texts(root, ".thread h2")).toEqual(["追问"]);
    expect(bubbles.map((bubble) => bubble.className)).toEqual(["bubble user", "bubble assistant"]);
    expect(bubbles.map((bubble) => bubble.querySelector(".bubble-who")?.textContent)).toEqual(["你", "Zindra"]);
    expect(bubbles[1]?.querySelector(".rich strong")?.textContent).toBe("先拍运费");
  });

  it("dims the report of the previous run while a new one runs", () => {
    const root = document.createElement("div");
    mounted.push(root);
    render(<ReportView model={reportModel()} dim />, root);
    expect(root.querySelector("article")?.className).toBe("report dim");
  });
});

describe("a large sample", () => {
  const sample = (prefix: string) =>
    reportModel({ videos: Array.from({ length: 200 }, (_, i) => video(`${prefix}${i}`, 200000 - i)) });
  const ranks = (root: HTMLElement) => texts(root, ".ranks .rank-title");

  it("draws its first screen first and the blocks below after it; a later report its first ranks, then the rest", async () => {
    const first = sample("a");
    const root = drawFirstFrame(first);
    expect(texts(root, ".report-verdict")).toEqual([first.verdict]);
    expect(root.querySelectorAll(".shoot > li")).toHaveLength(first.angles.length);
    expect(texts(root, ".report-block h2")).toHaveLength(1);
    expect(ranks(root)).toEqual([]);
    await vi.waitFor(() => expect(ranks(root)).toHaveLength(200));
    expect(ranks(root)).toEqual(first.videos.map((v) => v.title));

    const second = sample("b");
    render(<ReportView model={second} dim={false} />, root);
    expect(ranks(root)).toEqual(second.videos.slice(0, 20).map((v) => v.title));
    await vi.waitFor(() => expect(ranks(root)).toEqual(second.videos.map((v) => v.title)));
  });
});

describe("sampled video titles", () => {
  const withUrl = (url: string | undefined) => reportModel({ videos: [video("a", 1000, { title: "开箱", url })] });

  it("link to a video on TikTok's own site, in a new tab without opener or referrer", () => {
    const root = draw(withUrl("https://www.tiktok.com/@shop/video/7301"));
    const link = root.querySelector<HTMLAnchorElement>(".ranks a");
    expect(link?.textContent).toBe("开箱");
    expect(link?.getAttribute("href")).toBe("https://www.tiktok.com/@shop/video/7301");
    expect(link?.getAttribute("target")).toBe("_blank");
    expect(link?.getAttribute("rel")).toBe("noopener noreferrer");
  });

  it("open through the window's handler when it gives one, instead of navigating", () => {
    const opened = vi.fn();
    const root = draw(withUrl("https://www.tiktok.com/@shop/video/7301"), opened);
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    root.querySelector("a")!.dispatchEvent(click);
    expect(opened).toHaveBeenCalledWith("https://www.tiktok.com/@shop/video/7301");
    expect(click.defaultPrevented).toBe(true);
  });

  it.each([
    ["no address", undefined],
    ["plain http", "http://www.tiktok.com/@shop/video/7301"],
    ["another host", "https://tiktok.com.evil.example/@shop/video/7301"],
    ["a look-alike subdomain", "https://www.tiktok.com.evil.example/video/1"],
    ["credentials in the address", "https://user:pw@www.tiktok.com/video/1"],
    ["a script address", "javascript:alert(1)"],
    ["not an address", "www.tiktok.com/video/1"],
  ])("stay plain text with %s", (_, url) => {
    const root = draw(withUrl(url));
    expect(root.querySelector(".ranks a")).toBeNull();
    expect(root.querySelector(".ranks .rank-title")?.textContent).toBe("开箱");
  });
});

describe("the run's evidence", () => {
  const link = "https://www.tiktok.com/@shop/video/7301";
  const checked = reportModel({
    videos: [video("my1", 300000, { title: "东马也寄", url: link }), video("my2", 100000, { title: "比价" })],
    obstacles: [obstacle("东马运费", 6, 10, 400, "Postage to Sabah berapa?"), obstacle("假货", 2, 10, 30, "肯定是假的吧")],
    quoteCheck: {
      found: 2,
      total: 3,
      countText: "原话核对：2/3 句在样本评论里",
      quotes: [
        { text: "Postage to Sabah berapa?", found: true, commentId: "c1", videoId: "my1", where: "angles/0" },
        { text: "Postage to Sabah berapa?", found: true, commentId: "c9", videoId: "my2", where: "obstacles/0" },
        { text: "肯定是假的吧", found: false, where: "obstacles/1", note: "样本评论里没找到这句原话" },
      ],
    },
    coverage: {
      terms: [
        { term: "空气炸锅", lang: "zh", outcome: "found", outcomeLabel: "有结果", windows: [{ days: 30, videos: 12 }, { days: 7, videos: 3 }] },
        { term: "air fryer murah", lang: "en", outcome: "empty", outcomeLabel: "无结果", windows: [{ days: 30, videos: 0 }] },
        { term: "penggoreng", lang: "ms", outcome: "off", outcomeLabel: "已关掉", windows: [] },
      ],
      videos: [
        { videoId: "my1", title: "东马也寄", commentCount: 910, commentsPulled: 300, commentsKept: 300, pages: 10, stopReason: "target", stopLabel: "够数" },
        { videoId: "my2", title: "比价", commentCount: 80, commentsPulled: 18, commentsKept: 18, pages: 1, stopReason: "error", stopLabel: "出错" },
      ],
      pendingVideos: ["my3", "my4"],
      summary: "搜了 2 个词（无结果 1，丢弃 0）；2 条视频拉到 318/990 条评论，11 页（够数 1 · 出错 1）；待拉 2 条",
    },
    cost: {
      brain: "openrouter",
      modelCalls: 12,
      modelMs: 9000,
      modelCostBasis: "gateway",
      source: "tikhub",
      searchCalls: 4,
      commentPageCalls: 11,
      sourceMs: 5000,
      elapsedMs: 15000,
      summary: "模型 12 次 · $0.0210 · 9.0 秒；数据 15 次 · 约 $0.0150 · 5.0 秒；共 15.0 秒",
      estimateSummary: "模型 12 次 · 约 $0.0100–$0.0500；数据 22–418 次 · 约 $0.0220–$0.4180",
    },
  });

  it("marks each quote: a found one with its sampled video, an unfound one not as a quotation", () => {
    const opened = vi.fn();
    const root = draw(checked, opened);
    const angle = root.querySelector(".shoot li")!;
    expect(angle.querySelector("blockquote")?.textContent).toBe("Postage to Sabah berapa?");
    expect(angle.querySelector(".quote-mark")?.textContent).toBe("✓ 样本评论原话 · 第 1 条样本");
    const source = angle.querySelector<HTMLAnchorElement>(".quote-mark a")!;
    expect(source.getAttribute("href")).toBe(link);
    source.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    expect(opened).toHaveBeenCalledWith(link);

    const [found, invented] = [...root.querySelectorAll(".bars li")];
    // The second sampled video has no address: its place is named, not linked.
    expect(found?.querySelector(".quote-mark")?.textContent).toBe("✓ 样本评论原话 · 第 2 条样本");
    expect(found?.querySelector(".quote-mark a")).toBeNull();
    expect(invented?.querySelector("blockquote, q")).toBeNull();
    expect(invented?.querySelector(".quote-unchecked p")?.textContent).toBe("肯定是假的吧");
    expect(invented?.querySelector(".quote-unchecked .quote-mark")?.textContent).toBe("⚠ 样本评论里没找到这句原话");
    expect(root.querySelector(".report-check.warn")?.textContent).toBe("原话核对：2/3 句在样本评论里，1 句没找到原话");
  });

  it("shows the coverage under the sample and the cost beside its estimate", () => {
    const root = draw(checked);
    const headings = texts(root, "h2");
    expect(headings.slice(headings.indexOf("样本分层"))).toEqual(["样本分层", "数据覆盖"]);
    const coverage = root.querySelector("[data-testid=coverage]")!;
    expect(coverage.querySelector(".report-lead")?.textContent).toBe(checked.coverage?.summary);
    const rows = (table: Element | undefined) =>
      [...(table?.querySelectorAll("tbody tr") ?? [])].map((row) => [...row.children].map((cell) => cell.textContent));
    const [terms, comments] = [...coverage.querySelectorAll("table")];
    expect(rows(terms)).toEqual([
      ["空气炸锅", "有结果", "12", "3"],
      ["air fryer murah", "无结果", "0", "—"],
      ["penggoreng", "已关掉", "—", "—"],
    ]);
    expect(rows(comments)).toEqual([
      ["东马也寄", "910", "300", "10", "够数"],
      ["比价", "80", "18", "1", "出错"],
    ]);
    expect(coverage.querySelector(".report-note")?.textContent).toBe("还有 2 条视频没来得及拉评论");
    expect(texts(root, ".report-cost dt")).toEqual(["本次花费", "开跑前预估"]);
    expect(texts(root, ".report-cost dd")).toEqual([checked.cost?.summary, checked.cost?.estimateSummary]);
  });

  it("is left out for a report from before runs kept it, and all-found quotes read without a warning", () => {
    const plain = draw(reportModel());
    expect(plain.querySelector(".quote-mark, .quote-unchecked, .report-check, [data-testid=coverage], .report-cost")).toBeNull();
    expect(plain.querySelector(".shoot blockquote")?.textContent).toBe("Postage to Sabah berapa?");
    const allFound = draw(
      reportModel({ quoteCheck: { ...checked.quoteCheck!, found: 3, countText: "原话核对：3/3 句在样本评论里", quotes: [] } }),
    );
    expect(allFound.querySelector(".report-check")?.className).toBe("report-check");
    expect(allFound.querySelector(".report-check")?.textContent).toBe("原话核对：3/3 句在样本评论里");
  });
});

describe("figures held against the sample", () => {
  const figure = (where: string, member: NumberCheck["member"], written: string, note?: string): NumberCheck =>
    note === undefined ? { where, member, written, ok: true } : { where, member, written, ok: false, note };
  const checkedFigures = (figures: NumberCheck[]): ReportModel["numberCheck"] => {
    const ok = figures.filter((each) => each.ok).length;
    return { ok, total: figures.length, countText: `数字核对：${ok}/${figures.length} 个数字对得上样本`, figures };
  };

  it("warns under each item a figure of which the sample does not hold, and counts them in the head", () => {
    const root = draw(
      reportModel({
        stats: { plays: 3000, likes: 300, commentsListed: 90, commentsPulled: 36, videoCount: 3 },
        // The native model draws a failed share at the sample's count.
        obstacles: [obstacle("东马运费", 3, 3, 0, "Postage to Sabah berapa?"), obstacle("Shopee 比价", 1, 3)],
        contentWants: [{ ...obstacle("想看安装", 2, 3), kind: "content" }],
        numberCheck: checkedFigures([
          figure("angles/0", "evidence", "6/10 条", "模型写 6/10 条，样本是 3 条视频"),
          figure("angles/0", "evidence", "约 400 条", "模型写约 400 条，样本只拉了 36 条评论"),
          figure("obstacles/0", "videoHits", "8/10 条", "模型写 8/10 条，样本是 3 条视频"),
          figure("obstacles/0", "commentCount", "约 64 条评论", "模型写约 64 条评论，样本只拉了 36 条评论"),
          figure("obstacles/1", "videoHits", "1/3 条"),
          figure("contentWants/0", "videoHits", "2/3 条"),
        ]),
      }),
    );
    const angle = root.querySelector(".shoot li")!;
    expect(texts(angle, ".number-mark")).toEqual([
      "⚠ 模型写 6/10 条，样本是 3 条视频",
      "⚠ 模型写约 400 条，样本只拉了 36 条评论",
    ]);
    const [claimed, held] = [...root.querySelectorAll(".bars li")];
    expect(claimed?.querySelector(".bar-head em")?.textContent).toBe("3/3 条");
    expect(claimed?.querySelector<HTMLElement>(".bar-fill")?.style.width).toBe("100%");
    expect(texts(claimed!, ".number-mark")).toEqual([
      "⚠ 模型写 8/10 条，样本是 3 条视频",
      "⚠ 模型写约 64 条评论，样本只拉了 36 条评论",
    ]);
    expect(held?.querySelector(".number-mark")).toBeNull();
    expect(root.querySelectorAll(".number-mark")).toHaveLength(4);
    const count = root.querySelector("[data-testid=number-count]");
    expect(count?.className).toBe("report-check warn");
    expect(count?.textContent).toBe("数字核对：2/6 个数字对得上样本，4 个对不上");
  });

  it("reads without a warning when every figure holds, and is left out with none", () => {
    const held = draw(reportModel({ numberCheck: checkedFigures([figure("obstacles/0", "videoHits", "6/10 条")]) }));
    expect(held.querySelector(".number-mark")).toBeNull();
    expect(held.querySelector("[data-testid=number-count]")?.className).toBe("report-check");
    expect(held.querySelector("[data-testid=number-count]")?.textContent).toBe("数字核对：1/1 个数字对得上样本");
    expect(draw(reportModel({ numberCheck: checkedFigures([]) })).querySelector("[data-testid=number-count]")).toBeNull();
  });

  it.each([
    [1, "该拍这一条"],
    [2, "该拍这两条"],
    [3, "该拍这三条"],
  ])("heads %i angles %s", (count, heading) => {
    const angles = reportModel().angles.slice(0, count);
    expect(draw(reportModel({ angles })).querySelector(".report-block.lead h2")?.textContent).toBe(heading);
  });
});

describe("a follow-up's answer", () => {
  const turn = (question: string): SessionMessage[] => [
    { role: "user", content: question },
    { role: "assistant", content: `答：${question}` },
  ];

  it("is brought into sight when it arrives, from its question, but not when a report opens", () => {
    const scrolled: string[] = [];
    const spy = vi.spyOn(HTMLElement.prototype, "scrollIntoView").mockImplementation(function (this: HTMLElement) {
      scrolled.push(this.textContent ?? "");
    });
    const root = mountedRoot();
    const brief: SessionMessage = { role: "assistant", content: "# brief" };
    drawSettled(<ReportView model={reportModel({ messages: [brief, ...turn("运费？")] })} dim={false} answersShown={0} />, root);
    expect(scrolled).toEqual([]);
    const answered = reportModel({ messages: [brief, ...turn("运费？"), ...turn("假货？")] });
    drawSettled(<ReportView model={answered} dim={false} answersShown={1} />, root);
    expect(scrolled).toEqual(["你假货？"]);
    spy.mockRestore();
  });
});
