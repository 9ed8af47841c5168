/*
 * Prepares the model list for the picker and chooses a default. makeModelEntry derives the alias,
 * author, free and label fields that the rest relies on; trimModelList shortens a list,
 * groupModels arranges it under headings, and pickDefaultModel selects one id. Grouping and
 * choosing share one ordering, cost first and then name, so the cheapest entry found by a scan is
 * also the one a sort would put first. Text is compared through a collator kept per thread.
 */
#include "brains/model_catalog.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include "brains/openrouter_brain.h"
#include "core/text.h"

namespace zindra {

namespace {

struct AuthorName {
  std::string_view author;
  std::string_view display;
};

constexpr AuthorName authorDisplayNames[] = {
    {"openai", "OpenAI"},       {"anthropic", "Anthropic"}, {"google", "Google"},  {"x-ai", "xAI"},
    {"deepseek", "DeepSeek"},   {"qwen", "Qwen"},           {"moonshotai", "Moonshot"}, {"minimax", "MiniMax"},
    {"z-ai", "Z.ai"},           {"mistralai", "Mistral"},   {"meta-llama", "Meta"}, {"meta", "Meta"},
    {"nvidia", "NVIDIA"},       {"tencent", "Tencent"},
};

// Must exceed any index in preferredAuthors, so that authors outside that list sort last.
constexpr int unlistedAuthorRank = 999;

bool isAsciiWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The Chinese collation: the people reading the picker read Chinese, so any
// Han text in a name or label should follow pinyin order as they expect,
// which the root collation does not give; Latin names order the same in
// both. One instance per thread, so no thread ever shares a collator.
const icu::Collator* chineseCollator() {
  thread_local const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale("zh"), status));
    // A failed creation leaves null for the life of the thread, and collateText then compares
    // bytes.
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  return collator.get();
}

bool costsLess(const ModelEntry& a, const ModelEntry& b) {
  double ka = costKey(a);
  double kb = costKey(b);
  // Equal costs fall back to the name, which gives models of the same price a settled order.
  if (ka != kb) return ka < kb;
  return collateText(a.name, b.name) < 0;
}

// The first of the entries that `keep` accepts after sortByCost, without sorting.
template <typename Keep>
const ModelEntry* cheapest(const std::vector<ModelEntry>& entries, Keep keep) {
  const ModelEntry* best = nullptr;
  for (const auto& entry : entries) {
    // Only a strictly cheaper entry replaces the best one, so the earliest of equals wins, as it
    // would in the stable sort.
    if (keep(entry) && (!best || costsLess(entry, *best))) best = &entry;
  }
  return best;
}

}  // namespace

// The position in preferredAuthors is the rank, so reordering that list reorders the picker's
// groups.
int authorRank(std::string_view author) {
  auto found = std::find(preferredAuthors.begin(), preferredAuthors.end(), author);
  return found == preferredAuthors.end() ? unlistedAuthorRank : static_cast<int>(found - preferredAuthors.begin());
}

std::string authorDisplayName(std::string_view author) {
  for (const auto& known : authorDisplayNames) {
    if (known.author == author) return std::string(known.display);
  }
  // An unlisted author is shown under its raw id.
  return std::string(author);
}

bool ExcludedModelPattern::matches(std::string_view id) const {
  // ASCII case folding only, as the gateway's ids are ASCII and no other
  // letter should fold onto one of these words.
  std::string lower(id);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::string_view anywhere[] = {"embedding", "whisper",    "tts",           "transcri",
                                                  "rerank",    "moderation", "openrouter/auto"};
  for (auto part : anywhere) {
    if (lower.find(part) != std::string::npos) return true;
  }
  // A variant suffix counts only as a whole word: ":online" but not ":onlinex".
  static constexpr std::string_view variants[] = {":batch", ":online", ":nitro", ":floor", ":extended"};
  for (auto variant : variants) {
    for (auto at = lower.find(variant); at != std::string::npos; at = lower.find(variant, at + 1)) {
      // For "x:online-2" the next character is "-", which ends the word, so the id is excluded.
      // After ":onlinex" the search goes on for a later occurrence.
      std::size_t next = at + variant.size();
      if (next == lower.size() || !isAsciiWordChar(lower[next])) return true;
    }
  }
  return false;
}

ModelEntry makeModelEntry(std::string id, std::string name, double promptPerToken, double completionPerToken,
                          double contextLength) {
  ModelEntry entry;
  entry.alias = startsWith(id, "~");
  // A view into id, so the author must be cut out before id is moved into the entry below. The
  // same holds for the label, which reads name before its move.
  std::string_view rest = id;
  if (entry.alias) rest.remove_prefix(1);
  // "~openai/gpt-mini-latest" gives "openai". Without a slash find returns npos and the whole id
  // becomes the author.
  entry.author = std::string(rest.substr(0, rest.find('/')));
  // Either the suffix or the prices make a model free; by price, both have to be zero or less, so
  // a model that charges only for output is not free.
  entry.free = endsWith(id, ":free") || (promptPerToken <= 0 && completionPerToken <= 0);
  entry.label = name + " · " + priceLabel(promptPerToken);
  entry.id = std::move(id);
  entry.name = std::move(name);
  entry.promptPerToken = promptPerToken;
  entry.completionPerToken = completionPerToken;
  entry.contextLength = contextLength;
  return entry;
}

const std::vector<ModelEntry>& builtInModels() {
  static const std::vector<ModelEntry> models = {
      makeModelEntry("~deepseek/deepseek-v4-flash-latest", "DeepSeek: DeepSeek V4 Flash Latest", 0.00000004,
                     0.0000001, 1000000),
      makeModelEntry("~openai/gpt-mini-latest", "OpenAI: GPT Mini Latest", 0.00000075, 0.0000045, 1000000),
      makeModelEntry("~google/gemini-flash-latest", "Google: Gemini Flash Latest", 0.00000075, 0.00000375, 1000000),
      makeModelEntry("~anthropic/claude-sonnet-latest", "Anthropic: Claude Sonnet Latest", 0.000002, 0.00001,
                     1000000),
  };
  return models;
}

// Builds the list in three passes: all aliases, then paid models up to maxPaidModels, then all
// free ones. An alias that is also free is taken in the first pass only, so no entry appears
// twice. Each pass keeps the order of the accepted list, so that order decides which paid models
// survive the cut.
std::vector<ModelEntry> trimModelList(const std::vector<ModelEntry>& accepted, std::string_view currentId) {
  std::vector<ModelEntry> offered;
  for (const auto& entry : accepted) {
    if (entry.alias) offered.push_back(entry);
  }
  std::size_t paid = 0;
  for (const auto& entry : accepted) {
    if (entry.alias || entry.free || paid == maxPaidModels) continue;
    offered.push_back(entry);
    ++paid;
  }
  for (const auto& entry : accepted) {
    if (entry.free && !entry.alias) offered.push_back(entry);
  }
  // The model now set stays selectable even when the cut dropped it.
  if (!currentId.empty()) {
    auto hasCurrent = [&](const ModelEntry& entry) { return entry.id == currentId; };
    if (std::none_of(offered.begin(), offered.end(), hasCurrent)) {
      auto found = std::find_if(accepted.begin(), accepted.end(), hasCurrent);
      // The current model goes to the front. An id that is not among the accepted entries is not
      // added.
      if (found != accepted.end()) offered.insert(offered.begin(), *found);
    }
  }
  return offered;
}

// Tries ever wider choices: the preferred id if it is listed, the cheapest paid alias, the
// cheapest paid model of a preferred author, then any paid model. A free model is chosen only when
// nothing paid exists, and then it is simply the first entry. An empty list gives defaultModelId.
std::string pickDefaultModel(const std::vector<ModelEntry>& entries, std::string_view preferredId) {
  if (!preferredId.empty()) {
    for (const auto& entry : entries) {
      if (entry.id == preferredId) return entry.id;
    }
  }
  // Among the built-in models this picks the DeepSeek alias, whose cost key is 2 × 0.00000004 +
  // 0.0000001 = 0.00000018, against 0.00000525 for Gemini Flash, the next cheapest.
  if (auto* alias = cheapest(entries, [](const ModelEntry& e) { return e.alias && !e.free; })) return alias->id;
  auto preferredPaid = [](const ModelEntry& e) { return !e.free && authorRank(e.author) != unlistedAuthorRank; };
  if (auto* known = cheapest(entries, preferredPaid)) return known->id;
  if (auto* paid = cheapest(entries, [](const ModelEntry& e) { return !e.free; })) return paid->id;
  return entries.empty() ? std::string(defaultModelId) : entries.front().id;
}

std::vector<ModelGroup> groupModels(const std::vector<ModelEntry>& entries) {
  struct RankedGroup {
    ModelGroup group;
    int rank = unlistedAuthorRank;
  };
  std::vector<ModelEntry> aliases;
  std::vector<RankedGroup> byAuthor;  // in order of first appearance until sorted
  std::unordered_map<std::string, std::size_t> indexOfLabel;
  for (const auto& entry : entries) {
    if (entry.alias) {
      aliases.push_back(entry);
      continue;
    }
    std::string label = authorDisplayName(entry.author);
    // Groups are keyed by the displayed label, not the author id, so "meta-llama" and "meta" share
    // the "Meta" group. The map stores an index because pointers into byAuthor would break as it
    // grows.
    auto [slot, added] = indexOfLabel.try_emplace(label, byAuthor.size());
    if (added) byAuthor.push_back({ModelGroup{std::move(label), {}}, unlistedAuthorRank});
    RankedGroup& ranked = byAuthor[slot->second];
    // A group made of several authors takes the best rank among them.
    ranked.rank = std::min(ranked.rank, authorRank(entry.author));
    ranked.group.models.push_back(entry);
  }
  std::stable_sort(byAuthor.begin(), byAuthor.end(), [](const RankedGroup& a, const RankedGroup& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    // Groups of unlisted authors all share one rank, so the label decides their order.
    return collateText(a.group.label, b.group.label) < 0;
  });

  std::vector<ModelGroup> groups;
  // Aliases get one heading of their own, placed before the author groups; it is left out when
  // there are none.
  if (!aliases.empty()) {
    sortByCost(aliases);
    groups.push_back(ModelGroup{"最新", std::move(aliases)});
  }
  for (auto& ranked : byAuthor) {
    sortByCost(ranked.group.models);
    groups.push_back(std::move(ranked.group));
  }
  return groups;
}

double costKey(const ModelEntry& entry) {
  // The prompt price counts twice: prices of 0.000002 and 0.00001 give 0.000014.
  double key = 2 * entry.promptPerToken + entry.completionPerToken;
  // A NaN key would break the ordering; such an entry sorts last instead.
  return std::isnan(key) ? INFINITY : key;
}

void sortByCost(std::vector<ModelEntry>& entries) { std::stable_sort(entries.begin(), entries.end(), costsLess); }

int collateText(std::string_view a, std::string_view b) {
  if (const icu::Collator* collator = chineseCollator()) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult order =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_SUCCESS(status)) return order;
  }
  // Byte order is the fallback when there is no collator or the comparison fails. The result is
  // reduced to -1, 0 or 1, the same values the collator gives.
  int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

Json toJson(const ModelEntry& entry) { return writeFields(entry); }
Json toJson(const ModelGroup& group) { return writeFields(group); }

Json pickerJson(const std::vector<ModelEntry>& models, const std::string& defaultModel) {
  return Json{{"groups", jsonOf(groupModels(models))}, {"defaultModel", defaultModel}};
}

}  // namespace zindra
