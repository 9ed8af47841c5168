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

interface OfferProps {
  row: RunRow;
  disabled: boolean;
  testId: string;
  label: string;
  onCompare(row: RunRow): void;
}

function CompareOffer({ row, disabled, testId, label, onCompare }: OfferProps) {
  return (
    <button type="button" class="compare-action" disabled={disabled} data-testid={testId} onClick={() => onCompare(row)}>
      {label}
    </button>
  );
}

export function CompareBar({ country, targets, disabled, onCompare }: Props) {
  const { previous, otherMarket } = targets;
  if (!previous && !otherMarket) return null;
  return (
    <nav class="compare-bar" aria-label="对比" data-testid="compare-bar">
      {previous && <CompareOffer row={previous} disabled={disabled} testId="compare-previous" label="和上次比" onCompare={onCompare} />}
      {otherMarket && (
        <CompareOffer row={otherMarket} disabled={disabled} testId="compare-market" label={otherMarketText(country)} onCompare={onCompare} />
      )}
    </nav>
  );
}
