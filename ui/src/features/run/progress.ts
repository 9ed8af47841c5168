// What the progress panel and the status bar derive from the latest event.
import type { ProgressEvent, ProgressPhase } from "../../model/records";

export const progressPhases: readonly { phase: ProgressPhase; label: string }[] = [
  { phase: "expand", label: "扩词" },
  { phase: "search", label: "搜视频" },
  { phase: "comments", label: "拉评论" },
  { phase: "digest", label: "评论摘要" },
  { phase: "brief", label: "写 brief" },
];

export type StepState = "wait" | "now" | "done";

export interface ProgressStep {
  label: string;
  state: StepState;
  // "{current}/{total}" on the step under way, "好了" on a finished one.
  aside: string;
}

function hasCounts(event: ProgressEvent | null): event is ProgressEvent & { current: number; total: number } {
  return typeof event?.current === "number" && typeof event.total === "number";
}

export function isFollowUp(event: ProgressEvent | null): boolean {
  return event?.phase === "followup";
}

export function progressSteps(event: ProgressEvent | null): ProgressStep[] {
  const phase = event?.phase ?? "expand";
  const index = progressPhases.findIndex((entry) => entry.phase === phase);
  return progressPhases.map(({ label }, i) => {
    const state: StepState = index === -1 || i > index ? "wait" : i < index ? "done" : "now";
    let aside = "";
    if (state === "done") aside = "好了";
    else if (state === "now" && hasCounts(event)) aside = `${event.current}/${event.total}`;
    return { label, state, aside };
  });
}

// The bar's filled share in percent, or null when the event has no counts.
// Never thinner than 6 percent, so a started count is visible.
export function progressBarPercent(event: ProgressEvent | null): number | null {
  if (!hasCounts(event) || !(event.total > 0)) return null;
  const fraction = Math.min(1, event.current / event.total);
  return Math.max(6, fraction * 100);
}

export function elapsedText(ms: number): string {
  const seconds = Number.isFinite(ms) ? Math.max(0, Math.floor(ms / 1000)) : 0;
  const minutes = Math.floor(seconds / 60);
  const rest = seconds % 60;
  if (minutes === 0) return `${rest} 秒`;
  return `${minutes} 分 ${String(rest).padStart(2, "0")} 秒`;
}

// The elapsed time counts from the latest change of phase, count or message.
export function elapsedResetKey(event: ProgressEvent | null): string {
  return `${event?.phase ?? ""}:${event?.current ?? 0}:${event?.message ?? ""}`;
}
