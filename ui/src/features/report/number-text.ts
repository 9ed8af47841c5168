// Counts and like rates as the report writes them. The native brief writer
// has its own copy of both; tests/fixtures/number_texts.json holds the cases
// that keep the two giving the same text.

const roundHalfUp = (value: number) => Math.floor(value + 0.5);

// 9999, "1.2万", "1500万"; "—" for a value that is missing or not finite.
export function formatCount(value: number | null | undefined): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return "—";
  const rounded = roundHalfUp(value);
  if (Math.abs(rounded) < 10000) return String(rounded === 0 ? 0 : rounded);
  const quotient = rounded / 10000;
  if (quotient >= 1000) return `${roundHalfUp(quotient)}万`;
  const tenths = roundHalfUp(quotient * 10);
  const whole = Math.trunc(tenths / 10);
  const decimal = Math.abs(tenths % 10);
  return `${whole}${decimal === 0 ? "" : `.${decimal}`}万`;
}

// "4.4%", "5.0%", "13%"; "—" for a rate that is not above 0. toFixed rounds
// the exact binary value half upwards, as the native writer does.
export function formatRate(rate: number | null | undefined): string {
  if (typeof rate !== "number" || !Number.isFinite(rate) || rate <= 0) return "—";
  const percent = rate * 100;
  return `${percent.toFixed(rate >= 0.1 ? 0 : 1)}%`;
}
