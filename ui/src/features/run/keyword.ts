// The keyword's bound, as the engine holds it: a product or selling-point
// word fits many times over, a pasted paragraph does not. Lengths count
// UTF-16 units, as JavaScript's do.
export const keywordMaxLength = 100;

// The engine's own refusal, or null when the keyword is within the bound.
export function keywordTooLong(keyword: string): string | null {
  if (keyword.length <= keywordMaxLength) return null;
  return `关键词太长：最多 ${keywordMaxLength} 个字，现在 ${keyword.length} 个。写一个品类或卖点词就好。`;
}
