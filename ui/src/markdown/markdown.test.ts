import { render } from "preact";
import { describe, expect, it } from "vitest";
import { parseMarkdown } from "./parse";
import { renderMarkdown } from "./render";

function html(source: string): string {
  const container = document.createElement("div");
  render(renderMarkdown(source), container);
  return container.innerHTML;
}

function mount(source: string): HTMLDivElement {
  const container = document.createElement("div");
  render(renderMarkdown(source), container);
  return container;
}

describe("rendering Markdown as elements", () => {
  it.each([
    ["# 标题", "<h1>标题</h1>"],
    ["## 可拍角度", "<h2>可拍角度</h2>"],
    ["###### six", "<h6>six</h6>"],
    ["#hashtag", "<p><span>#hashtag</span></p>"],
    ["一段\n两行", "<p><span>一段</span><br><span>两行</span></p>"],
    ["a\n\nb", "<p><span>a</span></p><p><span>b</span></p>"],
    ["- 一\n- 二", "<ul><li><span>一</span></li><li><span>二</span></li></ul>"],
    ["* star\n+ plus", "<ul><li><span>star</span></li><li><span>plus</span></li></ul>"],
    ["1. a\n2. b", "<ol><li><span>a</span></li><li><span>b</span></li></ol>"],
    ["3) c", '<ol start="3"><li><span>c</span></li></ol>'],
    ["- a\n  more", "<ul><li><span>a</span><br><span>more</span></li></ul>"],
    ["- a\n\n- b", "<ul><li><span>a</span></li><li><span>b</span></li></ul>"],
    ["- a\n1. b", "<ul><li><span>a</span></li></ul><ol><li><span>b</span></li></ol>"],
    ["> **注意**", "<blockquote><p><span><strong>注意</strong></span></p></blockquote>"],
    ["> a\n> b", "<blockquote><p><span>a</span><br><span>b</span></p></blockquote>"],
    ["**1 | 标题**\n怎么拍", "<p><span><strong>1 | 标题</strong></span><br><span>怎么拍</span></p>"],
    ["当地原话：`sedap gila`", "<p><span>当地原话：<code>sedap gila</code></span></p>"],
    ["**a `b` c**", "<p><span><strong>a <code>b</code> c</strong></span></p>"],
    ["** not bold", "<p><span>** not bold</span></p>"],
    ["a ** b", "<p><span>a ** b</span></p>"],
    ["```\n<b>x</b>\n```", "<pre><code>&lt;b&gt;x&lt;/b&gt;</code></pre>"],
    ["---", "<hr>"],
    ["text\n## heading", "<p><span>text</span></p><h2>heading</h2>"],
  ])("%j", (source, expected) => {
    expect(html(source)).toBe(expected);
  });

  it("renders a brief document section by section", () => {
    const brief = [
      "# 【不完整】Zindra brief：空气炸锅 · 马来西亚",
      "",
      "> **演示数据：视频和评论是内置假样本，不是 TikTok 真结果。**",
      "",
      "先拍少油对比。",
      "排序规则：近 7/28 天……",
      "",
      "## 评论交叉",
      "",
      "- **价格**：出现在 6/10 条。原话：`mahal sikit`",
      "",
    ].join("\n");
    const root = mount(brief);
    expect(root.querySelector("h1")?.textContent).toBe("【不完整】Zindra brief：空气炸锅 · 马来西亚");
    expect(root.querySelector("blockquote strong")?.textContent).toContain("演示数据");
    expect(root.querySelectorAll("p")[1]?.querySelectorAll("br")).toHaveLength(1);
    expect(root.querySelector("li strong")?.textContent).toBe("价格");
    expect(root.querySelector("li code")?.textContent).toBe("mahal sikit");
  });
});

describe("untrusted text stays text", () => {
  const attacks = [
    "<img src=x onerror=alert(1)>",
    "**<img src=x onerror=alert(1)>**",
    "# <script>alert(1)</script>",
    "- <a href=\"javascript:alert(1)\">click</a>",
    "> <iframe src=//evil></iframe>",
    "`<svg onload=alert(1)>`",
    "<style>body{display:none}</style>",
  ];

  it.each(attacks)("%j renders no element of its own and shows the markup literally", (source) => {
    const root = mount(source);
    expect(root.querySelector("img, script, a, iframe, svg, style")).toBeNull();
    for (const element of root.querySelectorAll("*")) {
      expect(element.getAttributeNames().filter((name) => name !== "start")).toEqual([]);
    }
    const visible = source.replace(/^(#|-|>)\s/, "").replace(/\*\*|`/g, "");
    expect(root.textContent).toBe(visible);
  });
});

describe("reading Markdown", () => {
  it("bounds quote nesting, reading deeper markers as text", () => {
    const deep = `${">".repeat(50)} bottom`;
    let blocks = parseMarkdown(deep);
    let depth = 0;
    while (blocks[0]?.kind === "quote") {
      blocks = blocks[0].blocks;
      depth += 1;
    }
    expect(depth).toBe(8);
    expect(blocks[0]).toMatchObject({ kind: "paragraph" });
  });

  it("treats an unclosed fence as code to the end", () => {
    expect(parseMarkdown("```\nline\n# not a heading")).toEqual([{ kind: "code", text: "line\n# not a heading" }]);
  });

  it("accepts Windows and old Mac line ends", () => {
    expect(parseMarkdown("# a\r\nb\rc")).toEqual([
      { kind: "heading", level: 1, content: [{ kind: "text", text: "a" }] },
      { kind: "paragraph", lines: [[{ kind: "text", text: "b" }], [{ kind: "text", text: "c" }]] },
    ]);
  });
});
