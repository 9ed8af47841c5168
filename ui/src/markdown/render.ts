// Turns parsed Markdown into Preact elements. Every piece of source text ends
// up as a text child, which the DOM shows literally: model answers and
// comments are untrusted, so nothing here may ever become markup.
import { h, type ComponentChild, type ComponentChildren } from "preact";
import { parseMarkdown, type Block, type Inline, type InlineLine } from "./parse";

function renderInline(inline: Inline, key: number): ComponentChildren {
  switch (inline.kind) {
    case "text":
      return inline.text;
    case "strong":
      return h("strong", { key }, inline.children.map(renderInline));
    case "code":
      return h("code", { key }, inline.text);
  }
}

function renderLines(lines: InlineLine[]): ComponentChildren[] {
  const out: ComponentChildren[] = [];
  lines.forEach((line, i) => {
    if (i > 0) out.push(h("br", { key: `br${i}` }));
    out.push(h("span", { key: `l${i}` }, line.map(renderInline)));
  });
  return out;
}

function renderBlock(block: Block, key: number): ComponentChild {
  switch (block.kind) {
    case "heading":
      return h(`h${block.level}`, { key }, block.content.map(renderInline));
    case "paragraph":
      return h("p", { key }, renderLines(block.lines));
    case "list":
      return h(
        block.ordered ? "ol" : "ul",
        { key, start: block.ordered && block.start !== 1 ? block.start : undefined },
        block.items.map((item, i) => h("li", { key: i }, renderLines(item))),
      );
    case "quote":
      return h("blockquote", { key }, block.blocks.map(renderBlock));
    case "code":
      return h("pre", { key }, h("code", null, block.text));
    case "rule":
      return h("hr", { key });
  }
}

export function renderMarkdown(source: string): ComponentChild[] {
  return parseMarkdown(source).map(renderBlock);
}
