/*
 * Checks the figures a model wrote against the number of videos and comments the session holds.
 * Angles and obstacles pass through checkNumbers, which gathers figures from the structured fields
 * and, by pattern, from free text; each becomes a NumberCheck with its place, its wording and a
 * note if it fails. checkedFigures applies the same two range rules to correct an obstacle, so the
 * rules must stay shared for the check and the corrected item to agree.
 */
#include "research/number_check.h"

#include <algorithm>
#include <cstdlib>

#include "core/regex.h"
#include "core/text.h"
#include "core/text_patterns.h"

namespace zindra {

namespace {

std::string countText(double value) { return jsNumberText(value); }

bool startsWithDigit(const std::string& text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

std::string videosHeld(const SampleSize& sample) { return "样本是 " + countText(sample.videos) + " 条视频"; }
std::string commentsHeld(const SampleSize& sample) {
  return "样本只拉了 " + countText(sample.commentsPulled) + " 条评论";
}

// The total must match exactly: with 10 videos, 8/10 holds, while 8/12 and 11/10 both fail. Whole
// counts of this size are exact in a double, so == is sound.
bool shareHolds(double hits, double total, const SampleSize& sample) {
  return total == sample.videos && hits >= 0 && hits <= sample.videos;
}

// Both ends are allowed, so a count equal to everything held passes.
bool countWithin(double count, double most) { return count >= 0 && count <= most; }

NumberCheck figure(std::string where, std::string member, std::string written, bool ok, const std::string& held) {
  NumberCheck check;
  check.where = std::move(where);
  check.member = std::move(member);
  check.written = std::move(written);
  check.ok = ok;
  // Only a failed figure gets a note. The space goes in before a leading digit, as in "模型写 8/12
  // 条", and is left out before wording that starts with "约".
  if (!ok) check.note = "模型写" + std::string(startsWithDigit(check.written) ? " " : "") + check.written + "，" + held;
  return check;
}

// The figures inside one text: each "x/N 条" is a share of the videos, each
// "约 M 条" a count of comments, or of videos when "视频" follows.
void checkText(const std::string& text, const std::string& where, const std::string& member,
               const SampleSize& sample, std::vector<NumberCheck>& out) {
  using namespace patterns;
  // Accepts the ASCII and the full-width slash, and needs "条" after the total, so a bare "8/10" is
  // not taken as a figure.
  static const Regex share(std::string("(") + digit + "+)" + white + "*[/／]" + white + "*(" + digit + "+)" + white +
                           "*条");
  // Groups, counted from 0: the number, an optional "万", and an optional "视频" that turns the count
  // into one of videos.
  static const Regex approx(std::string("约") + white + "*(" + digit + "+(?:\\." + digit + "+)?)" + white + "*(万)?" +
                            white + "*条(" + white + "*视频)?");
  // Keeps the match position beside each check so that the results of the two searches can be
  // merged.
  struct Found {
    std::size_t at;
    NumberCheck check;
  };
  std::vector<Found> found;
  for (const RegexMatch& match : share.searchAll(text)) {
    const double hits = std::strtod(match.groups[0].c_str(), nullptr);
    const double total = std::strtod(match.groups[1].c_str(), nullptr);
    found.push_back({match.start, figure(where, member, trimWhite(match.text), shareHolds(hits, total, sample),
                                         videosHeld(sample))});
  }
  for (const RegexMatch& match : approx.searchAll(text)) {
    // "约 1.2 万条" becomes 1.2 × 10000 = 12000. The pattern has already ensured digits, so strtod
    // has a number to read.
    const double count = std::strtod(match.groups[0].c_str(), nullptr) * (match.matchedGroups[1] ? 10000 : 1);
    const bool videos = match.matchedGroups[2];
    const bool ok = countWithin(count, videos ? sample.videos : sample.commentsPulled);
    found.push_back({match.start, figure(where, member, trimWhite(match.text), ok,
                                         videos ? videosHeld(sample) : commentsHeld(sample))});
  }
  // All shares were collected before the approximate counts; sorting by position restores the
  // order in which the text states them.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.at < b.at; });
  for (Found& each : found) out.push_back(std::move(each.check));
}

}  // namespace

SampleSize sampleSizeOf(const ResearchSession& session) {
  return SampleSize{static_cast<double>(session.videos.size()),
                    static_cast<double>(totalComments(session.commentsByVideo))};
}

// The totals are taken before the figures are moved away, and the count line comes last because it
// reads ok and total from the result.
NumberCheckResult numberCheckOf(std::vector<NumberCheck> figures) {
  NumberCheckResult result;
  result.ok = static_cast<int>(std::count_if(figures.begin(), figures.end(), [](const NumberCheck& f) { return f.ok; }));
  result.total = static_cast<int>(figures.size());
  result.figures = std::move(figures);
  result.countText = numberCountText(result);
  return result;
}

NumberCheckResult checkNumbers(const std::vector<AngleItem>& angles, const std::vector<ObstacleItem>& obstacleItems,
                               const SampleSize& sample) {
  std::vector<NumberCheck> out;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    const std::string where = "angles/" + std::to_string(i);
    checkText(angles[i].title, where, "title", sample, out);
    checkText(angles[i].doText, where, "do", sample, out);
    checkText(angles[i].evidence, where, "evidence", sample, out);
  }
  std::size_t obstacles = 0;
  std::size_t wishes = 0;
  for (const ObstacleItem& item : obstacleItems) {
    // Each kind has its own index: an obstacle, a content wish and another obstacle become
    // obstacles/0, contentWants/0 and obstacles/1.
    const std::string where =
        item.kind == "content" ? "contentWants/" + std::to_string(wishes++) : "obstacles/" + std::to_string(obstacles++);
    // The share is checked for every item, so 0/0 fails against a sample that has videos.
    out.push_back(figure(where, "videoHits", countText(item.videoHits) + "/" + countText(item.videoTotal) + " 条",
                         shareHolds(item.videoHits, item.videoTotal, sample), videosHeld(sample)));
    // Zero makes no claim and is left out of the total, while a negative count goes in and fails.
    if (item.commentCount != 0) {
      out.push_back(figure(where, "commentCount", "约 " + countText(item.commentCount) + " 条评论",
                           countWithin(item.commentCount, sample.commentsPulled), commentsHeld(sample)));
    }
    checkText(item.theme, where, "theme", sample, out);
  }
  return numberCheckOf(std::move(out));
}

// Works on the figures as the brief stores them.
NumberCheckResult checkBriefNumbers(const ResearchSession& session) {
  return checkNumbers(session.brief.angleItems, session.brief.obstacles, sampleSizeOf(session));
}

// With 10 videos, 12/15 becomes 10/10 and 3/15 becomes 3/10; a share that holds is left untouched.
// A comment count out of range turns into 0, which checkNumbers then skips.
ObstacleItem checkedFigures(ObstacleItem item, const SampleSize& sample) {
  if (!shareHolds(item.videoHits, item.videoTotal, sample)) {
    item.videoHits = std::clamp(item.videoHits, 0.0, sample.videos);
    item.videoTotal = sample.videos;
  }
  if (!countWithin(item.commentCount, sample.commentsPulled)) item.commentCount = 0;
  return item;
}

// With no figures at all the line reads 0/0.
std::string numberCountText(const NumberCheckResult& result) {
  return "数字核对：" + std::to_string(result.ok) + "/" + std::to_string(result.total) + " 个数字对得上样本";
}

}  // namespace zindra
