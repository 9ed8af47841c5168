import type { ReadonlySignal } from "@preact/signals";
import { elapsedText } from "../../features/run/progress";

interface Props {
  running: boolean;
  // The latest progress message, else the status text; shown while running.
  liveMessage: string;
  idleText: string;
  elapsed: ReadonlySignal<number>;
  hasSession: boolean;
  followUpText: string;
  logOpen: boolean;
  onFollowUpText(text: string): void;
  onFollowUp(): void;
  onSave(): void;
  onToggleLog(): void;
}

// Reads the ticker itself, so a tick redraws this line and nothing else.
function LiveLine({ message, elapsed }: { message: string; elapsed: ReadonlySignal<number> }) {
  return (
    <span class="status-live" data-testid="status-text">
      <span class="status-dot" aria-hidden="true" />
      <span>
        {message} · 已 {elapsedText(elapsed.value)}
      </span>
    </span>
  );
}

export function StatusBar(props: Props) {
  const { running } = props;
  return (
    <footer class={running ? "status-bar live" : "status-bar"} data-testid="status-bar">
      {running ? (
        <LiveLine message={props.liveMessage} elapsed={props.elapsed} />
      ) : (
        <span class="status-text" data-testid="status-text">
          {props.idleText}
        </span>
      )}
      {props.hasSession && (
        <input
          class="follow-in"
          type="text"
          data-testid="follow-up"
          aria-label="追问"
          placeholder="追问"
          value={props.followUpText}
          onInput={(event) => props.onFollowUpText(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.isComposing) props.onFollowUp();
          }}
        />
      )}
      <span class="status-actions">
        {props.hasSession && (
          <button type="button" class="ghost" disabled={running} data-testid="save-brief" onClick={props.onSave}>
            存储
          </button>
        )}
        <button
          type="button"
          class="icon-btn"
          aria-expanded={props.logOpen}
          aria-controls={props.logOpen ? "log-drawer" : undefined}
          data-testid="log-toggle"
          onClick={props.onToggleLog}
        >
          活动
        </button>
      </span>
    </footer>
  );
}
