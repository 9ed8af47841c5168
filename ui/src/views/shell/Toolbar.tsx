import { useEffect, useRef } from "preact/hooks";
import { keywordTooLong } from "../../features/run/keyword";
import type { Country } from "../../model/records";
import { MarketSwitch } from "./MarketSwitch";

interface Props {
  demoMode: boolean;
  country: Country;
  query: string;
  running: boolean;
  historyOpen: boolean;
  settingsOpen: boolean;
  onCountry(country: Country): void;
  onQuery(query: string): void;
  onSubmit(): void;
  onStart(): void;
  onAbort(): void;
  onToggleHistory(): void;
  onOpenSettings(): void;
}

// A button that opens a panel over the window; it is named by its text.
function PanelButton({ label, open, testId, onClick }: { label: string; open: boolean; testId: string; onClick(): void }) {
  return (
    <button type="button" class="icon-btn" aria-label={label} aria-expanded={open} data-testid={testId} onClick={onClick}>
      {label}
    </button>
  );
}

export function Toolbar(props: Props) {
  const { demoMode, country, query, running } = props;
  // The word is what a seller comes to type: the field takes the keyboard at once.
  const keyword = useRef<HTMLInputElement>(null);
  useEffect(() => keyword.current?.focus(), []);
  return (
    <header class="toolbar">
      <span class="wordmark">Zindra</span>
      {demoMode && <span class="kicker">演示数据</span>}
      <MarketSwitch country={country} onChange={props.onCountry} />
      <input
        ref={keyword}
        class="search"
        type="search"
        data-testid="keyword"
        aria-label="关键词"
        placeholder={demoMode ? "试试空气炸锅" : "输入中文词，回车开始"}
        value={query}
        aria-invalid={keywordTooLong(query.trim()) !== null ? true : undefined}
        onInput={(event) => props.onQuery(event.currentTarget.value)}
        onKeyDown={(event) => {
          // Enter that confirms an input-method candidate is not a start.
          if (event.key === "Enter" && !event.isComposing) props.onSubmit();
        }}
      />
      {running ? (
        <button type="button" class="primary" data-testid="abort-research" onClick={props.onAbort}>
          中止
        </button>
      ) : (
        <button type="button" class="primary" data-testid="start-research" onClick={props.onStart}>
          研究
        </button>
      )}
      <PanelButton label="历史" open={props.historyOpen} testId="history-toggle" onClick={props.onToggleHistory} />
      <PanelButton label="设置" open={props.settingsOpen} testId="settings-toggle" onClick={props.onOpenSettings} />
    </header>
  );
}
