import type { LogEntry } from "../../features/log/log";

export function LogDrawer({ entries }: { entries: readonly LogEntry[] }) {
  return (
    <aside class="drawer log-drawer" id="log-drawer" aria-label="活动日志" data-testid="log-drawer" tabIndex={0}>
      {entries.length === 0 ? (
        <p class="log-empty">还没有日志。</p>
      ) : (
        <ul class="log-lines">
          {[...entries].reverse().map((entry) => (
            <li key={entry.id} class={`log-line ${entry.level}`}>
              {entry.message}
            </li>
          ))}
        </ul>
      )}
    </aside>
  );
}
