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
      <button
        type="button"
        class="icon-btn"
        aria-label="历史"
        aria-expanded={props.historyOpen}
        data-testid="history-toggle"
        onClick={props.onToggleHistory}
      >
        历史
      </button>
      <button
        type="button"
        class="icon-btn"
        aria-label="设置"
        aria-expanded={props.settingsOpen}
        data-testid="settings-toggle"
        onClick={props.onOpenSettings}
      >
        设置
      </button>
    </header>
  );
}
