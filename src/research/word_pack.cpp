/*
 * Builds the search terms of a run from one keyword. expandWordPack asks the model and filters its
 * answer, while simpleWordPack makes a pack without any call; both drop repeats by lower-cased
 * text and mark their terms kept. checkedWordPack holds a pack from elsewhere to the limit the
 * expansion keeps as it reads. The builders do not check the keyword's length, so
 * checkKeywordLength has to be called separately.
 */
#include "research/word_pack.h"

#include <algorithm>
#include <set>

#include "core/errors.h"
#include "core/helpers.h"
#include "core/json.h"
#include "core/prompt_markers.h"
#include "core/text.h"

namespace zindra {

// The JSON keys and language codes asked for here are the ones expandWordPack reads, so both must
// change together.
const std::string wordPackPrompt =
    "你是马新 TikTok Shop 卖家的" + std::string(promptMarkers::wordPack) +
    "。把中文品类/卖点词扩成当地 App 搜索会用的" + std::string(promptMarkers::wordPackAlso) + "。\n"
    "只返回 JSON：{\"terms\":[{\"term\":\"...\",\"lang\":\"zh|en|ms\"}]}\n"
    "规则：\n"
    "- 马来西亚：英文 + 马来语 + 华语。马来语没把握就少给，不要硬编一长串。\n"
    "- 新加坡：英文 + 华语，不要马来语。\n"
    "- 每语种 1–3 个短词，适合当搜索词，不要句子。\n"
    "- 保留用户原词（华语）。";

void checkKeywordLength(std::string_view keyword) {
  // An emoji outside the basic plane counts as two units; a length of exactly 100 passes, 101 is
  // refused.
  const std::size_t length = utf16Length(keyword);
  if (length <= keywordMaxLength) return;
  throw ZindraError("keyword_too_long", "关键词太长：最多 " + std::to_string(keywordMaxLength) + " 个字，现在 " +
                                            std::to_string(length) + " 个。写一个品类或卖点词就好。");
}

std::string wordPackUserMessage(const std::string& keyword, Country country) {
  return "国家：" + countryLabel(country) + "\n" + std::string(promptMarkers::keywordLine) + keyword;
}

namespace {

WordPackTerm keptTerm(std::string term, std::string lang) {
  WordPackTerm t;
  t.term = std::move(term);
  t.lang = std::move(lang);
  t.kept = true;
  return t;
}

// A missing or unknown code becomes "zh", so the term is still searched rather than lost.
std::string languageOf(const Json& element) {
  std::string lang = textOr(element, "lang");
  return lang == "en" || lang == "ms" ? lang : "zh";
}

}  // namespace

WordPack expandWordPack(const std::string& keyword, Country country, Brain& brain, Signal signal) {
  const std::string answer = brain.complete(wordPackPrompt, wordPackUserMessage(keyword, country), signal);
  const Json parsed = extractJsonObject(answer);
  const Json& terms = memberOrNull(parsed, "terms");

  WordPack pack;
  pack.input = keyword;
  pack.country = countryCode(country);
  std::set<std::string> seenLower;
  bool hasKeyword = false;
  // An answer without a list is no error: the pack then holds just the keyword.
  if (terms.is_array()) {
    for (const Json& element : terms) {
      if (!element.is_object()) continue;  // all its members absent: an empty term
      std::string term = trimWhite(textOr(element, "term"));
      std::string lang = languageOf(element);
      if (term.empty()) continue;
      if (lang == "ms" && country != Country::MY) continue;
      // A model that answers with a long list gets its first terms taken,
      // with room left for the keyword wherever it stands.
      const std::size_t others = pack.terms.size() - (hasKeyword ? 1 : 0);
      // With a limit of 12, eleven other terms fit and the twelfth is skipped; the keyword takes
      // the last place, here or by the insertion after the loop.
      if (term != keyword && others >= maxKeptTerms - 1) continue;
      if (!seenLower.insert(toLowerUnicode(term)).second) continue;
      if (term == keyword) hasKeyword = true;
      pack.terms.push_back(keptTerm(std::move(term), std::move(lang)));
    }
  }
  if (!hasKeyword) pack.terms.insert(pack.terms.begin(), keptTerm(keyword, "zh"));
  return pack;
}

WordPack checkedWordPack(WordPack pack) {
  // Blanks go first, so a blank term marked kept does not count towards the limit.
  std::erase_if(pack.terms, [](const WordPackTerm& term) { return trimWhite(term.term).empty(); });
  const auto kept =
      std::count_if(pack.terms.begin(), pack.terms.end(), [](const WordPackTerm& term) { return term.kept; });
  if (static_cast<std::size_t>(kept) > maxKeptTerms) {
    throw ZindraError("bad_word_pack", "词包最多搜 " + std::to_string(maxKeptTerms) + " 个词，这里勾选了 " +
                                           std::to_string(kept) + " 个；请关掉一些再开始。");
  }
  return pack;
}

WordPack simpleWordPack(const std::string& keyword, Country country) {
  std::vector<WordPackTerm> candidates{keptTerm(keyword, "zh")};
  // For Malaysia, "口红" gives "口红" and "口红 Malaysia"; for Singapore just the first.
  if (country == Country::MY) candidates.push_back(keptTerm(keyword + " Malaysia", "en"));

  WordPack pack;
  pack.input = keyword;
  pack.country = countryCode(country);
  std::set<std::string> seenLower;
  for (auto& candidate : candidates) {
    if (seenLower.insert(toLowerUnicode(candidate.term)).second) pack.terms.push_back(std::move(candidate));
  }
  return pack;
}

}  // namespace zindra
