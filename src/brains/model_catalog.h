#pragma once
// The OpenRouter models a user may pick as the brain: the live listing
// filtered to chat models, trimmed, grouped for a picker, and a small
// built-in list for when the listing cannot be had.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/cancel.h"
#include "core/http.h"
#include "core/json.h"
#include "core/json_fields.h"

namespace zindra {

struct ModelEntry {
  std::string id;             // such as "~openai/gpt-mini-latest"
  std::string name;           // display name
  std::string label;          // "{name} · {price}", the price of the input tokens
  std::string author;         // the id without a leading "~", up to its first "/"
  bool alias = false;         // the id begins with "~"
  bool free = false;          // the id ends with ":free", or both prices are 0 or less
  double promptPerToken = 0;  // US dollars per input token
  double completionPerToken = 0;  // US dollars per output token
  double contextLength = 0;   // tokens

  static constexpr std::tuple fields{
      Field{"id", &ModelEntry::id},
      Field{"name", &ModelEntry::name},
      Field{"label", &ModelEntry::label},
      Field{"author", &ModelEntry::author},
      Field{"alias", &ModelEntry::alias},
      Field{"free", &ModelEntry::free},
      Field{"promptPerToken", &ModelEntry::promptPerToken},
      Field{"completionPerToken", &ModelEntry::completionPerToken},
      Field{"contextLength", &ModelEntry::contextLength},
  };
};

struct ModelGroup {
  std::string label;
  std::vector<ModelEntry> models;

  static constexpr std::tuple fields{
      Field{"label", &ModelGroup::label},
      Field{"models", &ModelGroup::models},
  };
};

inline constexpr std::size_t maxPaidModels = 80;
inline constexpr double minContextLength = 8192;

// Authors in the order their groups come in the picker; unlisted ones rank 999.
inline constexpr std::array<std::string_view, 14> preferredAuthors = {
    "openai", "anthropic", "google", "deepseek", "x-ai", "moonshotai", "qwen",
    "minimax", "z-ai", "mistralai", "meta-llama", "meta", "nvidia", "tencent"};
int authorRank(std::string_view author);
// The picker's group label for an author: its display name, else the author id.
std::string authorDisplayName(std::string_view author);

// Ids that are not chat brains: embeddings, speech, rerankers, moderation,
// the auto router, and variant suffixes such as ":online" (but not
// ":onlinex"). Letter case is ignored. Linear in the id's length.
struct ExcludedModelPattern {
  bool matches(std::string_view id) const;
};
inline constexpr ExcludedModelPattern excludedModelPattern{};

// The fallback list, in picker order: four aliases.
const std::vector<ModelEntry>& builtInModels();

// Fills label, author, alias and free from the id, the name and the prices.
ModelEntry makeModelEntry(std::string id, std::string name, double promptPerToken, double completionPerToken,
                          double contextLength);

// One item of OpenRouter's listing as an entry, or nullopt when it cannot
// serve as a chat brain (or has expired by `now`).
std::optional<ModelEntry> modelFromListing(const Json& item, std::chrono::system_clock::time_point now);

// The aliases, the first maxPaidModels paid models and every free one, in
// listing order; `currentId`, when it was cut, goes back in at the front.
std::vector<ModelEntry> trimModelList(const std::vector<ModelEntry>& accepted, std::string_view currentId);

// The preferred id when listed, else the cheapest paid alias, paid model of a
// preferred author, paid model, else the first entry, else defaultModelId.
std::string pickDefaultModel(const std::vector<ModelEntry>& entries, std::string_view preferredId = {});

// "最新" for the aliases, then one group per author display name.
std::vector<ModelGroup> groupModels(const std::vector<ModelEntry>& entries);

// Dollars per million tokens: "免费", "$0.0025/M", "$0.75/M", "$15/M".
std::string priceLabel(double pricePerToken);

double costKey(const ModelEntry& entry);
// Cheapest first (2 × input + output price), equal costs by name in Chinese
// collation order; otherwise stable.
void sortByCost(std::vector<ModelEntry>& entries);
// Negative, zero or positive as `a` sorts before, with or after `b`.
int collateText(std::string_view a, std::string_view b);

// Fetches the user's model listing (the public one when that is not
// offered) and returns it filtered and trimmed. Throws ZindraError
// "brain_missing", "brain_auth", "brain_http", "brain_parse" or
// "brain_empty"; the HTTP client's failures and AbortError pass through.
std::vector<ModelEntry> fetchModelCatalog(const std::string& apiKey, HttpClient& http, std::string_view currentId,
                                          Signal signal);

Json toJson(const ModelEntry& entry);
Json toJson(const ModelGroup& group);
// What the picker shows: {"groups": groupModels(models), "defaultModel":
// the given default}.
Json pickerJson(const std::vector<ModelEntry>& models, const std::string& defaultModel);

}  // namespace zindra
