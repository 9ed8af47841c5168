import { useMemo } from "preact/hooks";
import { renderMarkdown } from "../../markdown/render";
import type { ResearchSession } from "../../model/records";

interface Props {
  session: ResearchSession;
  dim: boolean;
}

// The brief's Markdown as the report's stand-in until the full report view
// arrives. Rendered as elements with text children only.
export function BriefView({ session, dim }: Props) {
  const markdown = session.brief?.markdown ?? "";
  const content = useMemo(() => renderMarkdown(markdown), [markdown]);
  return (
    <article class={dim ? "report brief dim" : "report brief"} data-testid="brief">
      {content}
    </article>
  );
}
