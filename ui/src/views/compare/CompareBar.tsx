// Above the report: the comparisons the history allows for the
// run on show, the same word last time and in the other market.
import { otherMarketText, type CompareTargets } from "../../features/compare/targets";
import type { RunRow } from "../../model/engine";
import type { Country } from "../../model/records";

interface Props {
  country: Country;
  targets: CompareTargets;
  disabled: boolean;
  onCompare(row: RunRow): void;
}

export function CompareBar({ country, targets, disabled, onCompare }: Props) {
  const { previous, otherMarket } = targets;
  if (!previous && !otherMarket) return null;
  return (
    <nav class="compare-bar" aria-label="对比" data-testid="compare-bar">
      {previous && (
        <button
          type="button"
          class="compare-action"
          disabled={disabled}
          data-testid="compare-previous"
          onClick={() => onCompare(previous)}
        >
          和上次比
        </button>
      )}
      {otherMarket && (
        <button
          type="button"
          class="compare-action"
          disabled={disabled}
          data-testid="compare-market"
          onClick={() => onCompare(otherMarket)}
        >
          {otherMarketText(country)}
        </button>
      )}
    </nav>
  );
}
