#pragma once
// What the report view shows for one session: headlines without Markdown,
// the sample's totals, ranked videos, obstacles split from content wishes,
// up to three angles and the spoken languages. Every piece the brief lacks is
// derived, so any session the history holds can be shown.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json.h"
#include "core/json_fields.h"
#include "core/records.h"
#include "research/coverage.h"
#include "research/number_check.h"
#include "research/quote_check.h"
#include "research/research_sample.h"
#include "research/run_cost.h"

namespace zindra {

struct ReportVideo {
  std::string id;
  std::string title;
  double playCount = 0;
  double likeCount = 0;
  double commentCount = 0;
  double likeRate = 0;
  std::optional<std::string> url{};  // the video's share address, when it has one; never for demo data

  static constexpr std::tuple fields{
      Field{"id", &ReportVideo::id},
      Field{"title", &ReportVideo::title},
      Field{"playCount", &ReportVideo::playCount},
      Field{"likeCount", &ReportVideo::likeCount},
      Field{"commentCount", &ReportVideo::commentCount},
      Field{"likeRate", &ReportVideo::likeRate},
      Field{"url", &ReportVideo::url},
  };
};

struct LanguageCount {
  std::string key;
  std::string label;
  double count = 0;

  static constexpr std::tuple fields{
      Field{"key", &LanguageCount::key},
      Field{"label", &LanguageCount::label},
      Field{"count", &LanguageCount::count},
  };
};

struct EfficiencyCallout {
  std::string title;
  double likeRate = 0;
  double playCount = 0;

  static constexpr std::tuple fields{
      Field{"title", &EfficiencyCallout::title},
      Field{"likeRate", &EfficiencyCallout::likeRate},
      Field{"playCount", &EfficiencyCallout::playCount},
  };
};

struct ReportModel {
  std::string keyword;
  std::string countryLabel;
  bool incomplete = false;
  std::vector<std::string> gaps;
  std::string sortRule;
  std::string verdict;
  std::string heatHeadline;
  std::string heatNote;
  SampleTotals stats;
  std::string whyHitHeadline;
  std::vector<std::string> whyHitPoints;
  std::vector<LanguageCount> languages;
  std::vector<ObstacleItem> obstacles;
  std::vector<ObstacleItem> contentWants;
  std::vector<AngleItem> angles;
  std::vector<ReportVideo> videos;
  std::optional<EfficiencyCallout> efficiency;
  bool demo = false;
  QuoteCheckResult quoteCheck;    // the quotes of the angles, obstacles and digests
  NumberCheckResult numberCheck;  // the figures of the angles and obstacles, as the model wrote them
  // The run's coverage and cost as the view draws them (reportCoverageJson,
  // reportCostJson); sessions from before they were kept have none.
  std::optional<Json> coverage;
  std::optional<Json> cost;
  std::vector<SessionMessage> messages;  // the brief's first message, then the follow-up turns

  static constexpr std::tuple fields{
      Field{"keyword", &ReportModel::keyword},
      Field{"countryLabel", &ReportModel::countryLabel},
      Field{"incomplete", &ReportModel::incomplete},
      Field{"gaps", &ReportModel::gaps},
      Field{"sortRule", &ReportModel::sortRule},
      Field{"verdict", &ReportModel::verdict},
      Field{"heatHeadline", &ReportModel::heatHeadline},
      Field{"heatNote", &ReportModel::heatNote},
      Field{"stats", &ReportModel::stats},
      Field{"whyHitHeadline", &ReportModel::whyHitHeadline},
      Field{"whyHitPoints", &ReportModel::whyHitPoints},
      Field{"languages", &ReportModel::languages},
      Field{"obstacles", &ReportModel::obstacles},
      Field{"contentWants", &ReportModel::contentWants},
      Field{"angles", &ReportModel::angles},
      Field{"videos", &ReportModel::videos},
      Field{"efficiency", &ReportModel::efficiency},
      Field{"demo", &ReportModel::demo},
      Field{"quoteCheck", &ReportModel::quoteCheck},
      Field{"numberCheck", &ReportModel::numberCheck},
      Field{"coverage", &ReportModel::coverage},
      Field{"cost", &ReportModel::cost},
      Field{"messages", &ReportModel::messages},
  };
};

// Whether the model looks every quote it shows up in the session's comments,
// which reads every comment once per quote not found: seconds for a sample
// of 200 videos × 500 comments. A comparison skips it and checks only what
// it shows.
enum class QuoteLookup { all, none };

// The shape and derivation of the report model as the history keeps it
// beside each run. Raise it with any change to what buildReportModel answers
// for a stored session or to how the model is written: the views kept under
// another number are then built again from their sessions.
inline constexpr std::int64_t reportModelFormat = 1;

// Never fails: absent brief members count as empty.
ReportModel buildReportModel(const ResearchSession& session, QuoteLookup quotes = QuoteLookup::all);

// "4.4%", "10%"; "—" for a rate that is not finite or not above 0.
std::string formatRate(double rate);

// Obstacle items built from the digests' themes, for briefs that carry none.
std::vector<ObstacleItem> aggregateThemes(const std::vector<CommentDigest>& digests, double total);
// Up to four short points recovered from running why-hit text.
std::vector<std::string> splitWhyPoints(std::string_view whyHit);
std::string fallbackHeatHeadline(const std::vector<VideoRecord>& videos, std::string_view heat);
std::string fallbackVerdict(const std::vector<AngleItem>& angles, const std::string& heatHeadline);
std::string angleTitleFromTheme(std::string_view theme);
std::vector<LanguageCount> languageCounts(const std::vector<CommentDigest>& digests);
// `videos` most played first; the callout names a like rate far above the median.
std::optional<EfficiencyCallout> efficiencyCallout(const std::vector<ReportVideo>& videos);

Json toJson(const ReportVideo& video);
Json toJson(const LanguageCount& language);
Json toJson(const EfficiencyCallout& callout);
Json toJson(const ReportModel& model);

// The evidence members as the view draws them: the coverage table with the
// videos' titles and Chinese labels, the cost with its summary lines. The
// records are drawn as this version writes them, whatever form they were
// stored in.
Json reportCoverageJson(const RunCoverage& coverage, const std::vector<ReportVideo>& videos);
Json reportCostJson(const RunCost& cost);

}  // namespace zindra
