import { countryLabelOf } from "../../features/history/session-marks";
import { timeLabel } from "../../features/history/time-label";
import type { RunRow } from "../../model/engine";

interface Props {
  runs: readonly RunRow[];
  activeId: string | null;
  now: number;
  onOpen(run: RunRow): void;
  onDelete(id: string): void;
  // Compares a row with the run on screen; absent when nothing is on screen.
  onCompare?: (run: RunRow) => void;
}

function title(run: RunRow): string {
  let text = `${run.keyword} · ${countryLabelOf(run.country)}`;
  if (run.demo) text += " · 演示";
  if (run.incomplete) text += " · 不完整";
  return text;
}

export function HistoryDrawer({ runs, activeId, now, onOpen, onDelete, onCompare }: Props) {
  return (
    <aside class="drawer history-drawer" id="history-drawer" aria-label="研究历史" data-testid="history-drawer" tabIndex={0}>
      {runs.length === 0 ? (
        <p class="history-empty">还没有留下研究。跑完一场会自动写在这儿，不用点存储。</p>
      ) : (
        <>
          <p class="history-hint">本机自动留最近 {runs.length} 场，追问不重新搜。</p>
          <ul class="history-rows">
            {runs.map((run) => (
              <li
                key={run.id}
                class={run.id === activeId ? "history-row on" : "history-row"}
                data-testid="history-row"
              >
                <button
                  type="button"
                  class="history-item"
                  aria-current={run.id === activeId ? "true" : undefined}
                  data-testid="history-item"
                  onClick={() => onOpen(run)}
                >
                  <span class="history-title two-lines">{title(run)}</span>
                  <span class="history-meta">
                    {timeLabel(run.savedAt, now)} · {run.videoCount} 条样本
                  </span>
                </button>
                {onCompare && run.id !== activeId && (
                  <button
                    type="button"
                    class="history-compare"
                    aria-label={`对比 ${run.keyword} · ${countryLabelOf(run.country)} · ${timeLabel(run.savedAt, now)}`}
                    data-testid="history-compare"
                    onClick={() => onCompare(run)}
                  >
                    对比
                  </button>
                )}
                <button
                  type="button"
                  class="history-delete"
                  aria-label={`删除 ${run.keyword}`}
                  data-testid="history-delete"
                  onClick={() => onDelete(run.id)}
                >
                  删
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </aside>
  );
}
