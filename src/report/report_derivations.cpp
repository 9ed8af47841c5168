// The pieces the report derives when a brief lacks them: obstacle items from
// the digests, why points from running text, the fallback headlines, angle
// titles, the language tally, the efficiency callout and the rate format.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/helpers.h"
#include "core/regex.h"
#include "core/text.h"
#include "report/report_model.h"
#include "research/brief_writer.h"
#include "core/text_patterns.h"

namespace zindra {

namespace {

// Splits at every occurrence of any of `separators`.
std::vector<std::string_view> splitAtAny(std::string_view text, std::initializer_list<std::string_view> separators) {
  // The pieces are views into `text`, so the caller has to keep that string alive while it reads
  // them. Text without a separator comes back as one piece, and two separators in a row give an
  // empty piece between them.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t width = 0;
    for (std::string_view separator : separators) {
      // Separators run to several bytes in UTF-8, so the width found here decides how far the scan
      // jumps; zero means none starts at this byte.
      if (text.substr(i, separator.size()) == separator) width = separator.size();
    }
    if (width == 0) {
      ++i;
      continue;
    }
    pieces.push_back(text.substr(start, i - start));
    i += width;
    start = i;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

std::string withPattern(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out += piece;
  return out;
}

// Rounds half upwards on the exact value of `value`, as JavaScript's
// toFixed does: the long double product below is exact.
long double roundHalfUp(double value, int decimals) {
  // The result stays scaled: with `decimals` 1 it is a count of tenths, so 3.25 gives 33 and the
  // caller places the point. Anything but 0 is treated as one decimal.
  long double scaled = static_cast<long double>(value) * (decimals == 0 ? 1 : 10);
  return std::floor(scaled + 0.5L);
}

}  // namespace

// Folds the digests' themes by their trimmed text. `hits` counts the digests that name a theme and
// `count` adds up its comments: a theme listed twice in one digest, with counts 3 and 0, ends with
// one hit and a count of 4.
std::vector<ObstacleItem> aggregateThemes(const std::vector<CommentDigest>& digests, double total) {
  struct Entry {
    std::string key;
    double hits = 0;
    double count = 0;
    std::string quote;
  };
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> indexOf;
  for (const CommentDigest& digest : digests) {
    std::unordered_set<std::size_t> seenInDigest;
    for (const CommentTheme& theme : digest.commentThemes) {
      std::string key = trimWhite(theme.theme);
      if (key.empty()) continue;
      // The map holds positions, not pointers, because `entries` may move its elements as it
      // grows.
      auto [it, added] = indexOf.try_emplace(key, entries.size());
      if (added) {
        entries.emplace_back();
        entries.back().key = std::move(key);
      }
      Entry& entry = entries[it->second];
      // A theme without a usable count still stands for one comment. Keeping NaN out of the sum
      // also keeps the sort below well ordered.
      entry.count += (theme.count == 0 || std::isnan(theme.count)) ? 1 : theme.count;
      if (entry.quote.empty() && !theme.quote.empty()) entry.quote = theme.quote;
      // `insert` reports true only the first time this digest names the theme, so repeats add
      // comments but no hit.
      if (seenInDigest.insert(it->second).second) entry.hits += 1;
    }
  }
  // Up to four themes are all kept. From five on, those seen in a single digest go, which can
  // leave fewer than four, or none when no theme recurs.
  if (entries.size() > 4) {
    std::erase_if(entries, [](const Entry& entry) { return entry.hits < 2; });
  }
  // Themes equal in both figures stay in the order they were first met.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.hits != b.hits) return a.hits > b.hits;
    return a.count > b.count;
  });
  std::vector<ObstacleItem> items;
  items.reserve(entries.size());
  for (Entry& entry : entries) {
    ObstacleItem item;
    // The kind has to be read from the key before the next line moves the key away.
    item.kind = isContentWish(entry.key) ? "content" : "buy";
    item.theme = std::move(entry.key);
    item.videoHits = entry.hits;
    item.videoTotal = total;
    item.commentCount = entry.count;
    item.quote = std::move(entry.quote);
    items.push_back(std::move(item));
  }
  return items;
}

// Tries the text line by line first and turns to sentences only when that gives fewer than two
// points. Either way at most four come back.
std::vector<std::string> splitWhyPoints(std::string_view whyHit) {
  const std::string text = trimWhite(whyHit);
  if (text.empty()) return {};
  static const Regex bullet(withPattern({"^[-•*]", patterns::white, "*"}));
  static const Regex number(
      withPattern({"^", patterns::digit, "+", patterns::white, "*[.、)]", patterns::white, "*"}));
  std::vector<std::string> points;
  for (std::string_view line : nonEmptyLines(text)) {
    // The bullet goes before the number, so a line starting "- 1. " loses both marks.
    std::string point = plainText(number.replaceFirst(bullet.replaceFirst(line, ""), ""));
    const std::size_t length = utf16Length(point);
    if (length >= 8 && length <= 80) points.push_back(std::move(point));
    if (points.size() == 4) break;
  }
  if (points.size() >= 2) return points;

  // A lone point from the lines is dropped, since the sentences are cut from the same text and
  // could repeat it.
  points.clear();
  const std::string plain = plainText(text);
  // `plain` is a named string because the sentences are views into it. This pass has no upper
  // length, only the minimum of 8 units.
  for (std::string_view sentence : splitAtAny(plain, {"。", "！"})) {
    std::string point = trimWhite(sentence);
    if (utf16Length(point) < 8) continue;
    points.push_back(std::move(point));
    if (points.size() == 4) break;
  }
  return points;
}

std::string fallbackHeatHeadline(const std::vector<VideoRecord>& videos, std::string_view heat) {
  std::string base;
  if (videos.empty()) {
    base = "这次没有样本";
  } else {
    const auto big = std::count_if(videos.begin(), videos.end(),
                                   [](const VideoRecord& video) { return video.playCount >= 100000; });
    // Three videos of ten at 100000 plays or more give "样本里 3/10 条过 10 万播"; one or two get the
    // cautious wording without figures.
    if (big >= 3) {
      base = "样本里 " + std::to_string(big) + "/" + std::to_string(videos.size()) + " 条过 10 万播";
    } else if (big >= 1) {
      base = "样本里有爆量片，但别当全网榜";
    } else {
      base = "这批样本不算爆";
    }
  }
  // The limits count UTF-16 units; the pattern counts characters, so its
  // runs are cut to size afterwards (and a one-unit "不宜" run does not count).
  static const Regex caveat("不宜([^。]{1,24})|不是全网([^。]{0,12})|跨境盘");
  // The first usable caveat ends the search; only a "不宜" run that is too short lets it go on to
  // the next match.
  for (const RegexMatch& found : caveat.searchAll(plainText(heat))) {
    if (found.matchedGroups[0]) {
      const std::string run = utf16Prefix(found.groups[0], 24);
      if (utf16Length(run) < 2) continue;
      return base + "；不宜" + run;
    }
    // This group may match empty text, so the test asks whether it took part, not whether it holds
    // anything. What remains after it is "跨境盘", which has no group.
    if (found.matchedGroups[1]) return base + "；不是全网" + utf16Prefix(found.groups[1], 12);
    return base + "；" + found.text;
  }
  return base;
}

// Both arguments must be final by now, as their text is copied into the verdict.
std::string fallbackVerdict(const std::vector<AngleItem>& angles, const std::string& heatHeadline) {
  if (angles.empty()) return heatHeadline;
  std::vector<std::string_view> titles;
  for (const AngleItem& angle : angles) titles.push_back(angle.title);
  return "先拍这三条：" + join(titles, " / ") + "。" + heatHeadline;
}

std::string angleTitleFromTheme(std::string_view theme) {
  static const Regex leadingShoot(withPattern({"^拍", patterns::white, "*"}));
  // Taking off a leading "拍" first keeps the title from starting with it twice. A Latin first
  // letter gets a space: "unboxing" becomes "拍 unboxing".
  const std::string rest = trimWhite(leadingShoot.replaceFirst(theme, ""));
  if (rest.empty()) return "拍摄角度";
  const char first = rest[0];
  if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) return "拍 " + rest;
  return "拍" + rest;
}

std::vector<LanguageCount> languageCounts(const std::vector<CommentDigest>& digests) {
  static const std::unordered_map<std::string, std::string> labels = {
      {"zh", "华语"}, {"en", "英语"}, {"ms", "马来语"}, {"mixed", "英巫华混"}};
  std::vector<LanguageCount> counts;
  std::unordered_map<std::string, std::size_t> indexOf;
  for (const CommentDigest& digest : digests) {
    // A digest without a language is tallied as "mixed"; a code missing from `labels` is shown as
    // its own label.
    const std::string key = digest.captionLanguage.empty() ? "mixed" : digest.captionLanguage;
    auto [it, added] = indexOf.try_emplace(key, counts.size());
    if (added) {
      auto label = labels.find(key);
      counts.push_back(LanguageCount{key, label == labels.end() ? key : label->second, 0});
    }
    counts[it->second].count += 1;
  }
  std::stable_sort(counts.begin(), counts.end(),
                   [](const LanguageCount& a, const LanguageCount& b) { return a.count > b.count; });
  return counts;
}

std::optional<EfficiencyCallout> efficiencyCallout(const std::vector<ReportVideo>& videos) {
  std::vector<const ReportVideo*> candidates;
  for (const ReportVideo& video : videos) {
    // A NaN rate fails this test too, so the sort below only sees ordered values.
    if (video.playCount >= 30000 && video.likeRate > 0) candidates.push_back(&video);
  }
  if (candidates.size() < 3) return std::nullopt;
  std::vector<double> rates;
  rates.reserve(candidates.size());
  for (const ReportVideo* video : candidates) rates.push_back(video->likeRate);
  std::sort(rates.begin(), rates.end());
  // With an even number of rates this is the upper of the middle two. Rates 0.04, 0.05 and 0.08
  // have median 0.05, so the best must reach 0.075, and 0.08 does.
  const double median = rates[rates.size() / 2];
  const ReportVideo* best = candidates.front();
  for (const ReportVideo* video : candidates) {
    // The strict comparison keeps the earlier video on a tie, which is the more played one when
    // the list comes ranked.
    if (video->likeRate > best->likeRate) best = video;
  }
  if (best->likeRate < 1.5 * median) return std::nullopt;
  return EfficiencyCallout{best->title, best->likeRate, best->playCount};
}

std::string formatRate(double rate) {
  if (!std::isfinite(rate) || rate <= 0) return "—";
  const double percent = rate * 100;
  // The form is chosen before rounding: 0.123 gives "12%" and 0.0456 gives "4.6%", while 0.09996
  // is still below the limit and gives "10.0%".
  if (rate >= 0.1) return jsNumberText(static_cast<double>(roundHalfUp(percent, 0))) + "%";
  const auto tenths = static_cast<long long>(roundHalfUp(percent, 1));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

}  // namespace zindra
