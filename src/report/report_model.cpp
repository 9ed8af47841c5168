/*
 * Turns a stored session into the model a report is drawn from. What the brief states comes first;
 * where it is empty, the text is parsed or derived from the digests and the sample. The order of
 * steps in `buildReportModel` matters, because later parts read earlier ones: angles may come from
 * the obstacles, the verdict from the angles and heat headline, and the efficiency callout and
 * coverage titles from the ranked videos. Quotes and numbers are checked before the obstacle
 * figures are adjusted to the sample.
 */
#include "report/report_model.h"

#include <algorithm>
#include <cmath>

#include "core/helpers.h"
#include "core/text.h"
#include "research/brief_writer.h"

namespace zindra {

namespace {

// Demo videos are made up: an address for them would lead to someone
// else's video, or nowhere.
ReportVideo reportVideoOf(const VideoRecord& video, bool demo) {
  ReportVideo out;
  out.id = video.id;
  // The title falls back to the first 28 UTF-16 units of the caption, then to the id.
  out.title = !video.title.empty() ? video.title : !video.caption.empty() ? utf16Prefix(video.caption, 28) : video.id;
  out.playCount = video.playCount;
  out.likeCount = video.likeCount;
  out.commentCount = video.commentCount;
  // 4500 likes on 150000 plays give 0.03. Without plays the rate is 0, which `formatRate` shows as
  // a dash and `efficiencyCallout` passes over.
  out.likeRate = video.playCount > 0 ? video.likeCount / video.playCount : 0;
  if (!demo) out.url = video.url;
  return out;
}

std::vector<ReportVideo> rankedVideos(const std::vector<VideoRecord>& videos, bool demo) {
  std::vector<ReportVideo> ranked;
  ranked.reserve(videos.size());
  for (const VideoRecord& video : videos) ranked.push_back(reportVideoOf(video, demo));
  // A count that is not a number sorts last instead of breaking the order.
  auto key = [](const ReportVideo& video) { return std::isnan(video.playCount) ? -INFINITY : video.playCount; };
  // Videos with equal plays keep the session's order.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&](const ReportVideo& a, const ReportVideo& b) { return key(a) > key(b); });
  return ranked;
}

// Takes the first three obstacles in the order given, so that order decides which become angles.
std::vector<AngleItem> anglesFromObstacles(const std::vector<ObstacleItem>& obstacles) {
  std::vector<AngleItem> angles;
  for (const ObstacleItem& obstacle : obstacles) {
    if (angles.size() == 3) break;
    AngleItem angle;
    angle.title = angleTitleFromTheme(obstacle.theme);
    angle.doText = "开场正面回答「" + obstacle.theme + "」。";
    angle.evidence = "出现在 " + jsNumberText(obstacle.videoHits) + "/" + jsNumberText(obstacle.videoTotal) + " 条、约 " +
                     jsNumberText(obstacle.commentCount) + " 条评论";
    angle.quote = obstacle.quote;
    angles.push_back(std::move(angle));
  }
  return angles;
}

std::vector<std::string> whyPointsOf(const Brief& brief) {
  // Points the brief lists itself are not held to the length limits of `splitWhyPoints`; only
  // those with no plain text are skipped.
  if (brief.whyHitPoints.empty()) return splitWhyPoints(brief.whyHit);
  std::vector<std::string> points;
  for (const std::string& point : brief.whyHitPoints) {
    std::string plain = plainText(point);
    if (plain.empty()) continue;
    points.push_back(std::move(plain));
    if (points.size() == 4) break;
  }
  return points;
}

}  // namespace

ReportModel buildReportModel(const ResearchSession& session, QuoteLookup quotes) {
  const Brief& brief = session.brief;
  ReportModel model;
  model.keyword = session.keyword;
  model.countryLabel = countryLabelOf(session.country);
  model.incomplete = brief.incomplete;
  model.gaps = brief.gaps;
  model.sortRule = brief.sortRule;
  model.stats = sampleTotalsOf(session.videos, session.commentsByVideo);
  // Serves as the video total for obstacles parsed from text or gathered from digests; obstacles
  // the brief lists keep their own.
  const double defaultTotal = model.stats.defaultVideoTotal();

  std::vector<AngleItem> angleSource = brief.angleItems.empty() ? parseAngleText(brief.angles) : brief.angleItems;
  std::vector<ObstacleItem> items =
      brief.obstacles.empty() ? parseObstacleText(brief.commentCross, defaultTotal) : brief.obstacles;
  // Reached both when the brief has no obstacle text and when parsing it gave nothing.
  if (items.empty()) items = aggregateThemes(session.digests, defaultTotal);
  for (ObstacleItem& item : items) {
    (item.kind == "content" ? model.contentWants : model.obstacles).push_back(std::move(item));
  }

  if (!angleSource.empty()) {
    if (angleSource.size() > 3) angleSource.resize(3);
    model.angles = std::move(angleSource);
  } else {
    // Only `model.obstacles` is used, so content wishes do not become angles here. The list must
    // already be filled.
    model.angles = anglesFromObstacles(model.obstacles);
  }

  const std::vector<std::string> whyPoints = whyPointsOf(brief);
  model.heatHeadline = plainText(brief.heatHeadline);
  if (model.heatHeadline.empty()) model.heatHeadline = fallbackHeatHeadline(session.videos, brief.heat);
  model.whyHitHeadline = plainText(brief.whyHitHeadline);
  if (model.whyHitHeadline.empty()) {
    // The first why point becomes the headline; without points, the first 42 UTF-16 units of the
    // running text do.
    model.whyHitHeadline = whyPoints.empty() ? utf16Prefix(plainText(brief.whyHit), 42) : whyPoints.front();
  }
  model.verdict = plainText(brief.verdict);
  if (model.verdict.empty()) model.verdict = fallbackVerdict(model.angles, model.heatHeadline);

  model.demo = isDemoSession(session);
  model.videos = rankedVideos(session.videos, model.demo);
  model.efficiency = efficiencyCallout(model.videos);
  for (const std::string& point : whyPoints) {
    // The point already used as headline is left out, so it is not shown twice.
    if (point == model.whyHitHeadline) continue;
    model.whyHitPoints.push_back(point);
    if (model.whyHitPoints.size() == 4) break;
  }
  model.languages = languageCounts(session.digests);
  model.heatNote = plainText(brief.heat);

  // A copy, so the checks below still see the figures as written after `checkedFigures` has
  // replaced the items in the model.
  std::vector<ObstacleItem> shownItems = model.obstacles;
  shownItems.insert(shownItems.end(), model.contentWants.begin(), model.contentWants.end());
  // Unless all quotes are asked for, the check is built from an empty list. A check stored with
  // the session is handed on, or null when there is none.
  model.quoteCheck = quotes == QuoteLookup::all
                         ? checkQuotes(quotePlaces(model.angles, shownItems, session.digests), session.commentsByVideo,
                                       session.quoteCheck ? &*session.quoteCheck : nullptr)
                         : quoteCheckOf({});
  // Checked as the model wrote them, then drawn only as far as the sample
  // supports them.
  const SampleSize sample = sampleSizeOf(session);
  model.numberCheck = checkNumbers(model.angles, shownItems, sample);
  for (ObstacleItem& item : model.obstacles) item = checkedFigures(std::move(item), sample);
  for (ObstacleItem& item : model.contentWants) item = checkedFigures(std::move(item), sample);
  // Coverage and cost stay unset when the session has none. The coverage rows take their titles
  // from `model.videos`, so the ranking has to come first.
  if (session.coverage) model.coverage = reportCoverageJson(*session.coverage, model.videos);
  if (session.runCost) model.cost = reportCostJson(*session.runCost);
  model.messages = session.messages;
  return model;
}

Json toJson(const ReportVideo& video) { return writeFields(video); }
Json toJson(const LanguageCount& language) { return writeFields(language); }
Json toJson(const EfficiencyCallout& callout) { return writeFields(callout); }

Json toJson(const ReportModel& model) { return writeFields(model); }

}  // namespace zindra
