// A store's line for the user, in the quiet style unless it is an error.
import type { Notice } from "../../notice";

interface Props {
  notice: Notice | null;
  testId: string;
  // Read out at once by a screen reader; for lines that answer the user's own action.
  alert?: boolean;
}

export function NoticeLine({ notice, testId, alert = false }: Props) {
  if (notice === null) return null;
  return (
    <p class={notice.tone === "error" ? "err" : "status"} role={alert ? "alert" : undefined} data-testid={testId}>
      {notice.text}
    </p>
  );
}
