import type { Country } from "../../model/records";

const markets: readonly { country: Country; label: string }[] = [
  { country: "MY", label: "马来" },
  { country: "SG", label: "新加坡" },
];

interface Props {
  country: Country;
  onChange(country: Country): void;
}

// Usable during a run too: a run keeps the market it started with.
export function MarketSwitch({ country, onChange }: Props) {
  return (
    <div class="seg" role="group" aria-label="市场">
      {markets.map((market) => (
        <button
          key={market.country}
          type="button"
          class={market.country === country ? "on" : undefined}
          aria-pressed={market.country === country}
          data-testid={`market-${market.country}`}
          onClick={() => onChange(market.country)}
        >
          {market.label}
        </button>
      ))}
    </div>
  );
}
