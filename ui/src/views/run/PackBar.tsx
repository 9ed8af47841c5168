import type { RunStore } from "../../features/run/store";

// The word pack between the toolbar and the paper: its countdown, its terms
// as chips, "改" to stop the countdown and edit them, and what the pack is
// expected to cost while it can still be changed.
export function PackBar({ run }: { run: RunStore }) {
  const pack = run.wordPack.value;
  if (!pack) return null;
  const editing = run.packEditing.value;
  const countdown = run.countdown.value;
  const terms = editing ? pack.terms : pack.terms.filter((term) => term.kept);
  const estimate = countdown !== null || editing || run.running.value ? run.estimate.value : null;
  const found = run.estimateVideos.value;
  return (
    <section class="pack-bar" aria-label="词包" data-testid="pack-bar">
      <div class="pack-main">
        <span class="pack-label" data-testid="pack-label">
          {countdown !== null ? `${countdown}s 后搜索` : "词包"}
        </span>
        <div class="pack-terms">
          {terms.map((term) => (
            <button
              key={`${term.lang}:${term.term}`}
              type="button"
              class={term.kept ? "chip" : "chip off"}
              title={term.term}
              aria-pressed={editing ? term.kept : undefined}
              aria-disabled={editing ? undefined : true}
              data-testid="chip"
              onClick={() => run.toggleChip(term.term, term.lang)}
            >
              {term.term}
            </button>
          ))}
        </div>
        <button type="button" class="text-btn" data-testid="pack-edit" onClick={() => run.pauseForEdit()}>
          改
        </button>
      </div>
      {estimate !== null && (
        <small class="pack-estimate" data-testid="pack-estimate">
          {found === null ? `预估：${estimate}` : `搜到 ${found} 条视频后预估：${estimate}`}
        </small>
      )}
    </section>
  );
}
