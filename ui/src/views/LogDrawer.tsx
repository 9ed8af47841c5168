import type { LogEntry } from "../features/log/log";

export function LogDrawer({ log }: { log: readonly LogEntry[] }) {
  return (
    <aside class="log-drawer" id="log-drawer" aria-label="活动日志" data-testid="log-drawer">
      {log.length === 0 ? (
        <p class="log-empty">还没有日志。</p>
      ) : (
        <ul class="log-lines">
          {[...log].reverse().map((entry) => (
            <li key={entry.id} class={`log-line ${entry.level}`}>
              {entry.message}
            </li>
          ))}
        </ul>
      )}
    </aside>
  );
}
