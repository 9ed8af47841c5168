// The elapsed time of the current step, as a signal of its own: its four
// updates a second reach only the views that read it (the progress panel and
// the status bar), never the report.
import { signal, type ReadonlySignal } from "@preact/signals";

export const tickMs = 250;

export interface ElapsedTicker {
  readonly elapsed: ReadonlySignal<number>;
  // Called with the running flag and the reset key whenever either may have
  // changed; restarts the count when the flag turns on or the key changes.
  update(active: boolean, resetKey: string): void;
  stop(): void;
}

export function createElapsedTicker(now: () => number = Date.now): ElapsedTicker {
  const elapsed = signal(0);
  let timer: ReturnType<typeof setInterval> | null = null;
  let key: string | null = null;

  const stop = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
    key = null;
  };

  return {
    elapsed,
    update(active, resetKey) {
      if (!active) {
        stop();
        elapsed.value = 0;
        return;
      }
      if (timer !== null && key === resetKey) return;
      stop();
      key = resetKey;
      const start = now();
      elapsed.value = 0;
      timer = setInterval(() => {
        elapsed.value = now() - start;
      }, tickMs);
    },
    stop,
  };
}
