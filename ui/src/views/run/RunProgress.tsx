import type { ReadonlySignal } from "@preact/signals";
import { elapsedText, isFollowUp, progressBarPercent, progressSteps } from "../../features/run/progress";
import type { ProgressEvent } from "../../model/records";

interface Props {
  event: ProgressEvent | null;
  // Read here and nowhere above, so a tick redraws only this panel.
  elapsed: ReadonlySignal<number>;
  brainLabel: string;
  slowCli: boolean;
}

function ElapsedLine({ elapsed }: { elapsed: ReadonlySignal<number> }) {
  return <div class="run-progress-elapsed">这一步已 {elapsedText(elapsed.value)}</div>;
}

export function RunProgress({ event, elapsed, brainLabel, slowCli }: Props) {
  const percent = progressBarPercent(event);
  return (
    <section class="run-progress" data-testid="run-progress" aria-live="polite" aria-label="进度">
      <div class="run-progress-head">
        <span class="status-dot" aria-hidden="true" />
        <span data-testid="progress-message">{event?.message ?? "正在开始"}</span>
      </div>
      <ElapsedLine elapsed={elapsed} />
      {!isFollowUp(event) && (
        <ol class="run-progress-steps">
          {progressSteps(event).map((step) => (
            <li key={step.label} class={`run-progress-step ${step.state}`} data-state={step.state}>
              <span>{step.label}</span>
              <span class="run-progress-aside">{step.aside}</span>
            </li>
          ))}
        </ol>
      )}
      {percent !== null && (
        <div class="run-progress-bar" aria-hidden="true">
          {/* Set through the style object (CSSOM), which the page's CSP allows. */}
          <div class="run-progress-fill" style={{ width: `${percent}%` }} />
        </div>
      )}
      <p class="run-progress-note">
        {slowCli ? `${brainLabel}。本机 CLI 一次常常要 1–3 分钟，秒数在走就没卡住。上面可以中止。` : brainLabel}
      </p>
    </section>
  );
}
