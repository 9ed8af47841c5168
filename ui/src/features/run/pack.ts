// The word pack as the pack bar edits it: a copy with one term switched.
import type { TermLanguage, WordPack } from "../../model/records";

export function toggleTerm(pack: WordPack, term: string, lang: TermLanguage): WordPack {
  return {
    ...pack,
    terms: pack.terms.map((entry) =>
      entry.term === term && entry.lang === lang ? { ...entry, kept: !entry.kept } : entry,
    ),
  };
}
