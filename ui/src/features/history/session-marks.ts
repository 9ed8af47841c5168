// The label of a market as the history and the report name it.
import type { Country } from "../../model/records";

export function countryLabelOf(country: Country | string): string {
  return country === "MY" ? "马来西亚" : "新加坡";
}
