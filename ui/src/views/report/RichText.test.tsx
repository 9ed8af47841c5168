import { render } from "preact";
import { describe, expect, it } from "vitest";
import { drawSettled } from "../../testing/draw-settled";
import { reportModel } from "../../testing/report-fixtures";
import { ReportView } from "./ReportView";
import { RichText } from "./RichText";

function draw(text: string): HTMLElement {
  const root = document.createElement("div");
  render(<RichText text={text} />, root);
  return root;
}

describe("follow-up messages", () => {
  it.each([
    [
      "结论：**先拍运费**。\n\n原话：`Postage to Sabah berapa?`",
      '<div class="rich"><p>结论：<strong>先拍运费</strong>。</p><p>原话：<q class="quote">Postage to Sabah berapa?</q></p></div>',
    ],
    ["一行\n两行\n\n\n第二段", '<div class="rich"><p>一行<br>两行</p><p>第二段</p></div>'],
    ["**粗** 和 `引` 和 **再粗**", '<div class="rich"><p><strong>粗</strong> 和 <q class="quote">引</q> 和 <strong>再粗</strong></p></div>'],
    // Only bold and backtick spans mean anything.
    ["# 标题\n- 列表 *斜* ****", '<div class="rich"><p># 标题<br>- 列表 *斜* ****</p></div>'],
  ])("draws %j", (text, html) => {
    expect(draw(text).innerHTML).toBe(html);
  });

  const payloads = [
    "<img src=x onerror=alert(1)>",
    "<script>alert(1)</script>",
    '<a href="javascript:alert(1)">点我</a>',
    "[点我](javascript:alert(1))",
    "[店铺](https://evil.example)",
    "&lt;b&gt;不是粗体&lt;/b&gt; &amp; &#60;i&#62;",
  ];

  it.each(payloads)("shows %j as text, in plain, bold and quoted pieces alike", (payload) => {
    const root = draw(`${payload}\n\n**${payload}**\n\n\`${payload}\``);
    const elements = [...root.querySelectorAll("*")].map((element) => element.tagName);
    expect(new Set(elements)).toEqual(new Set(["DIV", "P", "STRONG", "Q"]));
    expect([...root.querySelectorAll("p")].map((p) => p.textContent)).toEqual([payload, payload, payload]);
  });

  it("draws model texts, titles and quotes in the report as text too", () => {
    const [payload] = payloads as [string];
    const root = document.createElement("div");
    const model = reportModel({
      verdict: payload,
      angles: [{ title: payload, do: payload, evidence: payload, quote: payload }],
      videos: [{ id: "a", title: payload, playCount: 1, likeCount: 0, commentCount: 0, likeRate: 0, url: "javascript:alert(1)" }],
      messages: [
        { role: "assistant", content: "# brief" },
        { role: "user", content: payload },
      ],
    });
    drawSettled(<ReportView model={model} dim={false} />, root);
    expect(root.querySelector("img, script, a")).toBeNull();
    expect(root.querySelector("h1")?.textContent).toBe(payload);
    expect(root.querySelector(".rank-title")?.textContent).toBe(payload);
  });
});
