import { elapsedText } from "../features/run/progress";

interface Props {
  running: boolean;
  // The latest progress message, else the status text; shown while running.
  liveMessage: string;
  idleText: string;
  elapsedMs: number;
  canSave: boolean;
  logOpen: boolean;
  onSave(): void;
  onToggleLog(): void;
}

export function StatusBar(props: Props) {
  const { running } = props;
  return (
    <footer class={running ? "status-bar live" : "status-bar"} data-testid="status-bar">
      {running ? (
        <span class="status-live" data-testid="status-text">
          <span class="status-dot" aria-hidden="true" />
          <span>
            {props.liveMessage} · 已 {elapsedText(props.elapsedMs)}
          </span>
        </span>
      ) : (
        <span class="status-text" data-testid="status-text">
          {props.idleText}
        </span>
      )}
      <span class="status-actions">
        {props.canSave && (
          <button type="button" class="ghost" disabled={running} data-testid="save-brief" onClick={props.onSave}>
            存储
          </button>
        )}
        <button
          type="button"
          class="icon-btn"
          aria-expanded={props.logOpen}
          aria-controls="log-drawer"
          data-testid="log-toggle"
          onClick={props.onToggleLog}
        >
          活动
        </button>
      </span>
    </footer>
  );
}
