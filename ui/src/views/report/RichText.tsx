// A follow-up message as paragraphs of text. Only bold spans and backtick
// quotes mean anything; every other character, markup included, is text.
import type { ComponentChildren } from "preact";

const spanPattern = /(\*\*[^*]+\*\*|`[^`]+`)/;

function withLineBreaks(text: string): ComponentChildren[] {
  return text.split("\n").flatMap((line, index) => (index === 0 ? [line] : [<br />, line]));
}

function piece(text: string): ComponentChildren {
  if (text.length > 4 && text.startsWith("**") && text.endsWith("**")) {
    return <strong>{withLineBreaks(text.slice(2, -2))}</strong>;
  }
  if (text.length > 2 && text.startsWith("`") && text.endsWith("`")) {
    return <q class="quote">{withLineBreaks(text.slice(1, -1))}</q>;
  }
  return withLineBreaks(text);
}

export function RichText({ text }: { text: string }) {
  const paragraphs = text.split(/\n{2,}/).filter((paragraph) => paragraph !== "");
  return (
    <div class="rich">
      {paragraphs.map((paragraph) => (
        <p>{paragraph.split(spanPattern).filter((part) => part !== "").map(piece)}</p>
      ))}
    </div>
  );
}
