// A small Markdown reader for briefs and model answers: headings, paragraphs
// with their line breaks, bullet and numbered lists, block quotes, fenced
// code, rules, bold and code spans. Everything else stays literal text; raw
// HTML in the source is never recognised, so it can only ever show as text.

export type Inline =
  | { kind: "text"; text: string }
  | { kind: "strong"; children: Inline[] }
  | { kind: "code"; text: string };

// A line of inline content; paragraphs and list items keep their line breaks.
export type InlineLine = Inline[];

export type Block =
  | { kind: "heading"; level: 1 | 2 | 3 | 4 | 5 | 6; content: InlineLine }
  | { kind: "paragraph"; lines: InlineLine[] }
  | { kind: "list"; ordered: boolean; start: number; items: InlineLine[][] }
  | { kind: "quote"; blocks: Block[] }
  | { kind: "code"; text: string }
  | { kind: "rule" };

// Deeper quotes than this read as plain text, which bounds the recursion
// whatever the input.
const maxQuoteDepth = 8;

const headingPattern = /^ {0,3}(#{1,6})(?:[ \t]+(.*))?$/;
const fencePattern = /^ {0,3}(`{3,}|~{3,})/;
const rulePattern = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;
const quotePattern = /^ {0,3}> ?(.*)$/;
const bulletPattern = /^ {0,3}[-*+][ \t]+(.*)$/;
const orderedPattern = /^ {0,3}(\d{1,9})[.)][ \t]+(.*)$/;

function isBlank(line: string): boolean {
  return line.trim() === "";
}

export function parseInline(text: string): Inline[] {
  const out: Inline[] = [];
  let plain = "";
  const flush = () => {
    if (plain !== "") out.push({ kind: "text", text: plain });
    plain = "";
  };
  let i = 0;
  while (i < text.length) {
    if (text.startsWith("**", i)) {
      const end = text.indexOf("**", i + 2);
      if (end > i + 2) {
        flush();
        out.push({ kind: "strong", children: parseInline(text.slice(i + 2, end)) });
        i = end + 2;
        continue;
      }
    }
    if (text[i] === "`") {
      const end = text.indexOf("`", i + 1);
      if (end > i + 1) {
        flush();
        out.push({ kind: "code", text: text.slice(i + 1, end) });
        i = end + 1;
        continue;
      }
    }
    plain += text[i];
    i += 1;
  }
  flush();
  return out;
}

interface ListMarker {
  ordered: boolean;
  number: number;
  text: string;
}

function listMarkerOf(line: string): ListMarker | null {
  const bullet = bulletPattern.exec(line);
  if (bullet) return { ordered: false, number: 1, text: bullet[1] ?? "" };
  const ordered = orderedPattern.exec(line);
  if (ordered) return { ordered: true, number: Number(ordered[1]), text: ordered[2] ?? "" };
  return null;
}

function startsBlock(line: string, quoteDepth: number): boolean {
  return (
    headingPattern.test(line) ||
    fencePattern.test(line) ||
    rulePattern.test(line) ||
    (quoteDepth < maxQuoteDepth && quotePattern.test(line)) ||
    listMarkerOf(line) !== null
  );
}

class BlockReader {
  private index = 0;

  constructor(
    private readonly lines: readonly string[],
    private readonly quoteDepth: number,
  ) {}

  read(): Block[] {
    const blocks: Block[] = [];
    while (this.index < this.lines.length) {
      const line = this.lines[this.index] ?? "";
      if (isBlank(line)) {
        this.index += 1;
        continue;
      }
      blocks.push(this.readBlock(line));
    }
    return blocks;
  }

  private readBlock(line: string): Block {
    const fence = fencePattern.exec(line);
    if (fence) return this.readFence(fence[1] ?? "```");
    const heading = headingPattern.exec(line);
    if (heading) {
      this.index += 1;
      const level = (heading[1] ?? "#").length as 1 | 2 | 3 | 4 | 5 | 6;
      return { kind: "heading", level, content: parseInline((heading[2] ?? "").trim()) };
    }
    if (rulePattern.test(line)) {
      this.index += 1;
      return { kind: "rule" };
    }
    if (this.quoteDepth < maxQuoteDepth && quotePattern.test(line)) return this.readQuote();
    const marker = listMarkerOf(line);
    if (marker) return this.readList(marker.ordered, marker.number);
    return this.readParagraph();
  }

  private readFence(fence: string): Block {
    const body: string[] = [];
    this.index += 1;
    while (this.index < this.lines.length) {
      const line = this.lines[this.index] ?? "";
      this.index += 1;
      if (line.trim().startsWith(fence)) break;
      body.push(line);
    }
    return { kind: "code", text: body.join("\n") };
  }

  private readQuote(): Block {
    const inner: string[] = [];
    while (this.index < this.lines.length) {
      const match = quotePattern.exec(this.lines[this.index] ?? "");
      if (!match) break;
      inner.push(match[1] ?? "");
      this.index += 1;
    }
    return { kind: "quote", blocks: new BlockReader(inner, this.quoteDepth + 1).read() };
  }

  private readList(ordered: boolean, start: number): Block {
    const items: InlineLine[][] = [];
    while (this.index < this.lines.length) {
      const line = this.lines[this.index] ?? "";
      const marker = listMarkerOf(line);
      if (marker && marker.ordered === ordered) {
        items.push([parseInline(marker.text)]);
        this.index += 1;
        continue;
      }
      if (isBlank(line)) {
        // A blank line between two items of the same kind keeps one list.
        const next = this.nextNonBlank();
        const nextMarker = next === null ? null : listMarkerOf(next);
        if (nextMarker && nextMarker.ordered === ordered) {
          this.skipBlank();
          continue;
        }
        break;
      }
      if (startsBlock(line, this.quoteDepth)) break;
      // A plain line right under an item continues that item.
      items[items.length - 1]?.push(parseInline(line.trim()));
      this.index += 1;
    }
    return { kind: "list", ordered, start, items };
  }

  private readParagraph(): Block {
    const lines: InlineLine[] = [];
    while (this.index < this.lines.length) {
      const line = this.lines[this.index] ?? "";
      if (isBlank(line) || (lines.length > 0 && startsBlock(line, this.quoteDepth))) break;
      lines.push(parseInline(line.trim()));
      this.index += 1;
    }
    return { kind: "paragraph", lines };
  }

  private nextNonBlank(): string | null {
    for (let i = this.index; i < this.lines.length; i += 1) {
      const line = this.lines[i] ?? "";
      if (!isBlank(line)) return line;
    }
    return null;
  }

  private skipBlank(): void {
    while (this.index < this.lines.length && isBlank(this.lines[this.index] ?? "")) this.index += 1;
  }
}

export function parseMarkdown(source: string): Block[] {
  return new BlockReader(source.split(/\r\n|\r|\n/), 0).read();
}
