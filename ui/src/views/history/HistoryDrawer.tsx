import type { SavedRun } from "../../features/history/archive";
import { countryLabelOf, isDemoSession } from "../../features/history/session-marks";
import { timeLabel } from "../../features/history/time-label";

interface Props {
  runs: readonly SavedRun[];
  activeId: string | null;
  now: number;
  onOpen(run: SavedRun): void;
  onDelete(sessionId: string): void;
}

function title(run: SavedRun): string {
  const { session } = run;
  let text = `${session.keyword} · ${countryLabelOf(session.country)}`;
  if (isDemoSession(session)) text += " · 演示";
  if (session.brief?.incomplete) text += " · 不完整";
  return text;
}

export function HistoryDrawer({ runs, activeId, now, onOpen, onDelete }: Props) {
  return (
    <aside class="history-drawer" id="history-drawer" aria-label="研究历史" data-testid="history-drawer" tabIndex={0}>
      {runs.length === 0 ? (
        <p class="history-empty">还没有留下研究。跑完一场会自动写在这儿，不用点存储。</p>
      ) : (
        <>
          <p class="history-hint">本机自动留最近 {runs.length} 场，追问不重新搜。</p>
          <ul class="history-rows">
            {runs.map((run) => (
              <li
                key={run.session.id}
                class={run.session.id === activeId ? "history-row on" : "history-row"}
                data-testid="history-row"
              >
                <button
                  type="button"
                  class="history-item"
                  aria-current={run.session.id === activeId ? "true" : undefined}
                  data-testid="history-item"
                  onClick={() => onOpen(run)}
                >
                  <span class="history-title">{title(run)}</span>
                  <span class="history-meta">
                    {timeLabel(run.savedAt, now)} · {Array.isArray(run.session.videos) ? run.session.videos.length : 0} 条样本
                  </span>
                </button>
                <button
                  type="button"
                  class="history-delete"
                  aria-label={`删除 ${run.session.keyword}`}
                  data-testid="history-delete"
                  onClick={() => onDelete(run.session.id)}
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
