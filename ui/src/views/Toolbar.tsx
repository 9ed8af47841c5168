import { useEffect, useRef } from "preact/hooks";
import type { Country } from "../model/records";
import { MarketSwitch } from "./MarketSwitch";

interface Props {
  demoMode: boolean;
  country: Country;
  query: string;
  running: boolean;
  onCountry(country: Country): void;
  onQuery(query: string): void;
  onStart(): void;
  onAbort(): void;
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
        onInput={(event) => props.onQuery(event.currentTarget.value)}
        onKeyDown={(event) => {
          // Enter that confirms an input-method candidate is not a start.
          if (event.key === "Enter" && !event.isComposing) props.onStart();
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
    </header>
  );
}
