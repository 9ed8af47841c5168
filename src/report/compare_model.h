#pragma once
// Two stored runs side by side: the same word a week apart, or one market
// beside the other. Everything is taken from the two sessions' own report
// models, so each side reads exactly as its report does; what is added is
// the pairing of their obstacles by theme and the change of every figure,
// worded and signed, from A to B.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json.h"
#include "core/json_fields.h"
#include "core/records.h"
#include "report/report_model.h"

namespace zindra {

// One side's head: which run it is and what stands behind its figures.
struct ComparedRun {
  std::string id;
  std::string keyword;
  std::string country;  // "MY" or "SG"
  std::string countryLabel;
  double savedAt = 0;    // when the history recorded it, ms since 1970
  std::string dateText;  // "12/16 10:05", local time
  // What tells this side from the other, for "只在 {label}": the market, the
  // word or the day, whichever differ.
  std::string label;
  double videoCount = 0;
  double commentsPulled = 0;
  std::string dataMode;  // "demo" or "live"
  bool demo = false;
  bool incomplete = false;
  std::vector<std::string> gaps;
  std::string verdict;
  std::vector<AngleItem> angles;

  static constexpr std::tuple fields{
      Field{"id", &ComparedRun::id},
      Field{"keyword", &ComparedRun::keyword},
      Field{"country", &ComparedRun::country},
      Field{"countryLabel", &ComparedRun::countryLabel},
      Field{"savedAt", &ComparedRun::savedAt},
      Field{"dateText", &ComparedRun::dateText},
      Field{"label", &ComparedRun::label},
      Field{"videoCount", &ComparedRun::videoCount},
      Field{"commentsPulled", &ComparedRun::commentsPulled},
      Field{"dataMode", &ComparedRun::dataMode},
      Field{"demo", &ComparedRun::demo},
      Field{"incomplete", &ComparedRun::incomplete},
      Field{"gaps", &ComparedRun::gaps},
      Field{"verdict", &ComparedRun::verdict},
      Field{"angles", &ComparedRun::angles},
  };
};

// A figure on both sides and how it moved from A to B.
struct FigureChange {
  std::string key;    // "plays", "likes", "commentsListed", "commentsPulled", "likeRate"
  std::string label;  // "播放", "点赞", "视频评", "已拉评论", "赞播比"
  double a = 0;
  double b = 0;
  std::string aText;  // as the report writes the figure
  std::string bText;
  double change = 0;  // b - a
  // The change against A in whole percent, halves away from zero; absent
  // when A is 0, where no percentage means anything.
  std::optional<double> percent;
  std::string changeText;  // "+15.7万", "-4500", "+0.6 个百分点"
  std::string direction;   // "up", "down" or "same"
  std::string words;       // "多了 38%", "少了 12%", "高了 0.6 个百分点", "持平"

  static constexpr std::tuple fields{
      Field{"key", &FigureChange::key},
      Field{"label", &FigureChange::label},
      Field{"a", &FigureChange::a},
      Field{"b", &FigureChange::b},
      Field{"aText", &FigureChange::aText},
      Field{"bText", &FigureChange::bText},
      Field{"change", &FigureChange::change},
      Field{"percent", &FigureChange::percent},
      Field{"changeText", &FigureChange::changeText},
      Field{"direction", &FigureChange::direction},
      Field{"words", &FigureChange::words},
  };
};

// One side of an obstacle pair: the item as that run's report shows it, its
// spread over that run's own sample, and its quote looked up in that run's
// own comments.
struct ThemeSide {
  std::string theme;
  double videoHits = 0;
  double videoTotal = 0;
  double commentCount = 0;
  double share = 0;       // videoHits over the larger of videoTotal, videoHits and 1
  double barPercent = 0;  // the share as a whole percent, halves up
  std::string spreadText;  // "6/10 条 · 约 400 评"
  std::string quote;
  bool quoteFound = false;

  static constexpr std::tuple fields{
      Field{"theme", &ThemeSide::theme},
      Field{"videoHits", &ThemeSide::videoHits},
      Field{"videoTotal", &ThemeSide::videoTotal},
      Field{"commentCount", &ThemeSide::commentCount},
      Field{"share", &ThemeSide::share},
      Field{"barPercent", &ThemeSide::barPercent},
      Field{"spreadText", &ThemeSide::spreadText},
      Field{"quote", &ThemeSide::quote},
      Field{"quoteFound", &ThemeSide::quoteFound},
  };
};

struct ThemePair {
  std::string theme;  // A's wording when A has it, else B's
  std::optional<ThemeSide> a;
  std::optional<ThemeSide> b;
  // "same" (one theme once folded), "model" (paired by the brain's optional
  // step), "onlyA" or "onlyB".
  std::string pairedBy;
  std::string direction;  // of the share, for a pair; "up" for onlyB, "down" for onlyA
  std::string words;      // "多了 33%", "持平", "只在 {label}"

  static constexpr std::tuple fields{
      Field{"theme", &ThemePair::theme},
      Field{"a", &ThemePair::a},
      Field{"b", &ThemePair::b},
      Field{"pairedBy", &ThemePair::pairedBy},
      Field{"direction", &ThemePair::direction},
      Field{"words", &ThemePair::words},
  };
};

// A spoken language's count of digested videos on each side.
struct LanguageMix {
  std::string key;
  std::string label;
  double a = 0;
  double b = 0;

  static constexpr std::tuple fields{
      Field{"key", &LanguageMix::key},
      Field{"label", &LanguageMix::label},
      Field{"a", &LanguageMix::a},
      Field{"b", &LanguageMix::b},
  };
};

// A video both samples hold, and how its plays moved.
struct SharedVideo {
  std::string id;
  std::string title;
  std::optional<std::string> url;
  FigureChange plays;

  static constexpr std::tuple fields{
      Field{"id", &SharedVideo::id},
      Field{"title", &SharedVideo::title},
      Field{"url", &SharedVideo::url},
      Field{"plays", &SharedVideo::plays},
  };
};

// The optional step that asks the brain to pair themes worded differently:
// whether there is anything to pair, and once it ran, what it cost.
struct ThemePairingState {
  int unpairedA = 0;
  int unpairedB = 0;
  bool ran = false;
  int pairsFound = 0;
  std::optional<std::string> costSummary;      // "模型 1 次 · …", once it ran
  std::optional<std::string> estimateSummary;  // what it was expected to cost
  std::optional<RunCost> cost;                 // the call's cost

  static constexpr std::tuple fields{
      Field{"unpairedA", &ThemePairingState::unpairedA},
      Field{"unpairedB", &ThemePairingState::unpairedB},
      Field{"ran", &ThemePairingState::ran},
      Field{"pairsFound", &ThemePairingState::pairsFound},
      Field{"costSummary", &ThemePairingState::costSummary},
      Field{"estimateSummary", &ThemePairingState::estimateSummary},
      Field{"cost", &ThemePairingState::cost},
  };
};

struct ComparisonModel {
  std::string title;  // "空气炸锅 · 马来西亚：12/9 对比 12/16"
  // "time" (same word and market), "market" (same word, the other market)
  // or "other".
  std::string kind;
  ComparedRun a;
  ComparedRun b;
  // False when one side is demo data and the other live: then only the
  // shape can be compared, not the substance.
  bool comparable = true;
  std::vector<std::string> notes;
  std::vector<FigureChange> figures;  // the four heat figures, then the like rate
  std::vector<ThemePair> obstacles;   // pairs in A's order, then only A's, then only B's
  std::vector<LanguageMix> languages;
  double languageTotalA = 0;  // digested videos on each side
  double languageTotalB = 0;
  std::vector<SharedVideo> sharedVideos;  // in A's order, most played first
  ThemePairingState pairing;

  static constexpr std::tuple fields{
      Field{"title", &ComparisonModel::title},
      Field{"kind", &ComparisonModel::kind},
      Field{"a", &ComparisonModel::a},
      Field{"b", &ComparisonModel::b},
      Field{"comparable", &ComparisonModel::comparable},
      Field{"notes", &ComparisonModel::notes},
      Field{"figures", &ComparisonModel::figures},
      Field{"obstacles", &ComparisonModel::obstacles},
      Field{"languages", &ComparisonModel::languages},
      Field{"languageTotalA", &ComparisonModel::languageTotalA},
      Field{"languageTotalB", &ComparisonModel::languageTotalB},
      Field{"sharedVideos", &ComparisonModel::sharedVideos},
      Field{"pairing", &ComparisonModel::pairing},
  };
};

// A stored run as the comparison takes it.
struct RunToCompare {
  const ResearchSession& session;
  double savedAt = 0;
};

// Never fails; no model is asked. Two report models are built, one per side.
ComparisonModel compareRuns(const RunToCompare& a, const RunToCompare& b);

// The key two obstacle themes are one theme by: NFC, runs of white space as
// one space, trimmed, lower case.
std::string themeKey(std::string_view theme);

// Puts a pair the brain found in place of the two one-sided rows it joins.
// False (and nothing changed) when either theme is not a one-sided row of
// its side.
bool joinThemes(ComparisonModel& model, std::string_view themeA, std::string_view themeB);

// The comparison as a Markdown document, as `zindra compare` prints it and
// 存储 saves it.
std::string comparisonMarkdown(const ComparisonModel& model);

Json toJson(const ComparisonModel& model);

}  // namespace zindra
