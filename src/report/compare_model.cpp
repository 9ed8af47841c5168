/*
 * Builds the comparison of two saved runs as one model that the Markdown and JSON outputs read.
 * compareRuns makes a report model of each run, then fills the comparison step by step: heads,
 * labels, notes, figures, obstacles, languages and shared videos. The labels must be set early,
 * since notes and one-sided obstacles put them into their texts. Obstacles are matched by themeKey
 * and kept with paired rows ahead of one-sided ones. joinThemes can later merge two one-sided
 * rows, and it keeps that order and the unpaired counts right.
 */
#include "report/compare_model.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/helpers.h"
#include "core/text.h"
#include "report/compare_changes.h"
#include "research/quote_check.h"

namespace zindra {

namespace {

struct LocalDay {
  std::string day;       // "12/16"
  std::string dateText;  // "12/16 10:05"
};

LocalDay localDayOf(double savedAt) {
  // The saved time is in milliseconds. Converting a value that is not finite to an integer is
  // undefined, so it is replaced by 0 first.
  const time_t seconds = static_cast<time_t>(std::isfinite(savedAt) ? savedAt / 1000 : 0);
  struct tm local {};
  // The conversion fails when the year does not fit its field; dashes then stand in for both
  // texts.
  if (!localtime_r(&seconds, &local)) return {"—", "—"};
  char day[16];
  char time[16];
  // tm_mon counts from 0, hence the added 1. Day and month are not padded, so 9 December is
  // "12/9".
  std::snprintf(day, sizeof day, "%d/%d", local.tm_mon + 1, local.tm_mday);
  std::snprintf(time, sizeof time, "%02d:%02d", local.tm_hour, local.tm_min);
  return {day, std::string(day) + " " + time};
}

// Identity and saved time come from the session, everything measured or concluded from the report.
// The label stays empty until labelSides has seen both heads.
ComparedRun headOf(const RunToCompare& run, const ReportModel& report) {
  const ResearchSession& session = run.session;
  ComparedRun head;
  head.id = session.id;
  head.keyword = session.keyword;
  head.country = session.country;
  head.countryLabel = report.countryLabel;
  head.savedAt = run.savedAt;
  head.dateText = localDayOf(run.savedAt).dateText;
  head.videoCount = report.stats.videoCount;
  head.commentsPulled = report.stats.commentsPulled;
  head.demo = report.demo;
  head.dataMode = report.demo ? "demo" : "live";
  head.incomplete = report.incomplete;
  head.gaps = report.gaps;
  head.verdict = report.verdict;
  head.angles = report.angles;
  return head;
}

// Names the sides by what differs between them, so "只在 {label}" reads as
// "只在新加坡" or "只在 12/9"; the time of day only when the day is shared.
void labelSides(ComparisonModel& model, bool sameWord, bool sameMarket) {
  // Lists just the parts in which the runs differ, so two markets for one keyword are told apart
  // by market alone. When neither differs the day takes their place.
  auto label = [&](const ComparedRun& run) {
    std::vector<std::string> parts;
    if (!sameWord) parts.push_back(run.keyword);
    if (!sameMarket) parts.push_back(run.countryLabel);
    if (parts.empty()) parts.push_back(localDayOf(run.savedAt).day);
    return join(parts, " · ");
  };
  model.a.label = label(model.a);
  model.b.label = label(model.b);
  // Two runs of one day would both be "12/16"; the longer form gives "12/16 10:05" against "12/16
  // 18:30".
  if (model.a.label == model.b.label && sameWord && sameMarket) {
    model.a.label = model.a.dateText;
    model.b.label = model.b.dateText;
  }
  // Last resort when the names still coincide, for instance for two runs saved in the same minute.
  // The texts that say which side something is on need distinct labels.
  if (model.a.label == model.b.label) {
    model.a.label = "A";
    model.b.label = "B";
  }
  std::vector<std::string> shared;
  if (sameWord) shared.push_back(model.a.keyword);
  if (sameMarket) shared.push_back(model.a.countryLabel);
  // What the sides share goes before the colon and what separates them after it. With nothing
  // shared the title is the two labels alone.
  model.title = (shared.empty() ? "" : join(shared, " · ") + "：") + model.a.label + " 对比 " + model.b.label;
  model.kind = sameWord && sameMarket ? "time" : sameWord ? "market" : "other";
}

void addNotes(ComparisonModel& model) {
  const ComparedRun& a = model.a;
  const ComparedRun& b = model.b;
  // One demo and one live run is the only case here that marks the comparison as not comparable.
  // Two demo runs get a note but leave the flag as it is.
  if (a.demo != b.demo) {
    model.comparable = false;
    const ComparedRun& demo = a.demo ? a : b;
    const ComparedRun& live = a.demo ? b : a;
    model.notes.push_back(demo.label + " 是演示数据，" + live.label +
                          " 是真数据：两边只能对照样子，数字和原话不能当实质对比。");
  } else if (a.demo) {
    model.notes.push_back("两边都是演示数据（内置假样本），不是 TikTok 真结果。");
  }
  for (const ComparedRun* run : {&a, &b}) {
    if (run->incomplete) model.notes.push_back(run->label + " 那场不完整：它少了的，不一定是真的少。");
  }
}

// Taken over the whole sample, so videos with many plays weigh more: 200 likes on 4000 plays give
// 0.05. Without plays the rate is 0, not a division by zero.
double likeRateOf(const SampleTotals& stats) { return stats.plays > 0 ? stats.likes / stats.plays : 0; }

std::vector<FigureChange> figuresOf(const ReportModel& a, const ReportModel& b) {
  return {
      countChange("plays", "播放", a.stats.plays, b.stats.plays),
      countChange("likes", "点赞", a.stats.likes, b.stats.likes),
      countChange("commentsListed", "视频评", a.stats.commentsListed, b.stats.commentsListed),
      countChange("commentsPulled", "已拉评论", a.stats.commentsPulled, b.stats.commentsPulled),
      rateChange("likeRate", "赞播比", likeRateOf(a.stats), likeRateOf(b.stats)),
  };
}

std::string spreadTextOf(const ObstacleItem& item) {
  std::string text = jsNumberText(item.videoHits) + "/" + jsNumberText(item.videoTotal) + " 条";
  // The comment count is left out when it is 0, so the text is then just "8/10 条".
  if (item.commentCount != 0) text += " · 约 " + jsNumberText(item.commentCount) + " 评";
  return text;
}

// The check a finished run stored for the quote shown at `where`, when it
// checked those very words.
const QuoteCheck* storedCheck(const ResearchSession& session, const std::string& where, const std::string& text) {
  if (!session.quoteCheck) return nullptr;
  for (const QuoteCheck& check : session.quoteCheck->quotes) {
    // The position alone is not enough: a stored check for other words at the same place says
    // nothing about this quote.
    if (check.where == where && check.text == text) return &check;
  }
  return nullptr;
}

// Whether the run's own comments hold the obstacle's quote. Looking a quote
// up reads every comment when none holds it (seconds for 200 videos × 500
// comments), so the check the run stored when it ended is used where it has
// one: a quote found is confirmed against the one comment it named, a quote
// not found is not looked for again. Quotes without a stored check (runs
// from before checks were kept, obstacles recovered from the brief's text)
// are looked up now.
bool quoteFoundInRun(const ResearchSession& session, std::size_t index, const std::string& quote) {
  if (trimWhite(quote).empty()) return false;
  const std::string where = "obstacles/" + std::to_string(index);
  const QuoteCheck* stored = storedCheck(session, where, quote);
  // A stored miss is final and spares the search through all comments, which is slowest exactly
  // when nothing matches.
  if (stored && !stored->found) return false;
  if (stored) {
    const std::string videoId = stored->videoId.value_or("");
    const std::string commentId = stored->commentId.value_or("");
    if (const std::vector<CommentRecord>* comments = commentsOf(session.commentsByVideo, videoId)) {
      for (const CommentRecord& comment : *comments) {
        if (comment.id != commentId) continue;
        // Hands over a sample of just the named comment, so the confirmation costs one comparison.
        // If the comment is gone or no longer holds the quote, control falls through to the full
        // search below.
        if (checkQuotes({{quote, where, ""}}, {{videoId, {comment}}}).found == 1) return true;
        break;
      }
    }
  }
  return checkQuotes({{quote, where, ""}}, session.commentsByVideo).found == 1;
}

// The obstacle as its own report shows it, measured against its own sample.
ThemeSide sideOf(const ResearchSession& session, const ReportModel& report, std::size_t index) {
  const ObstacleItem& item = report.obstacles[index];
  ThemeSide side;
  side.theme = item.theme;
  side.videoHits = item.videoHits;
  side.videoTotal = item.videoTotal;
  side.commentCount = item.commentCount;
  // The scale is at least the hits and at least 1, which keeps the share between 0 and 1. 8 hits
  // of 10 give 0.8; 12 hits of 10 are measured against 12 and give 1; a total of 0 does not divide
  // by zero.
  const double scale = std::max({item.videoTotal, item.videoHits, 1.0});
  side.share = std::isfinite(item.videoHits) && item.videoHits > 0 && std::isfinite(scale) ? item.videoHits / scale : 0;
  // Rounds to a whole percent: a share of 2/3 gives 66.67 and a bar of 67.
  side.barPercent = std::floor(side.share * 100 + 0.5);
  side.spreadText = spreadTextOf(item);
  side.quote = item.quote;
  side.quoteFound = quoteFoundInRun(session, index, item.quote);
  return side;
}

struct KeyedSide {
  std::string key;
  ThemeSide side;
  bool paired = false;
};

// A theme a brief names twice counts once, as first named.
std::vector<KeyedSide> keyedSides(const ResearchSession& session, const ReportModel& report) {
  std::vector<KeyedSide> sides;
  for (std::size_t i = 0; i < report.obstacles.size(); ++i) {
    std::string key = themeKey(report.obstacles[i].theme);
    // Empty keys would all equal one another and pair unrelated themes, so such obstacles are left
    // out.
    if (key.empty()) continue;
    bool seen = std::any_of(sides.begin(), sides.end(), [&](const KeyedSide& s) { return s.key == key; });
    // `i` must stay the index in the report's own list, because stored checks are filed under it;
    // skipped themes make it differ from the position in `sides`. Building the side only after the
    // duplicate test also saves a quote lookup.
    if (!seen) sides.push_back({std::move(key), sideOf(session, report, i)});
  }
  return sides;
}

ThemePair pairOf(ThemeSide a, ThemeSide b, std::string pairedBy) {
  ThemePair pair;
  pair.theme = a.theme;
  // The shares and the spread text are read before both sides are moved into the pair below. The
  // row takes its theme from A, so a joined row goes by A's name.
  const ShareMove move = shareMove(a.share, b.share, b.spreadText);
  pair.direction = move.direction;
  pair.words = move.words;
  pair.a = std::move(a);
  pair.b = std::move(b);
  pair.pairedBy = std::move(pairedBy);
  return pair;
}

ThemePair oneSided(ThemeSide side, bool onA, const ComparisonModel& model) {
  ThemePair pair;
  pair.theme = side.theme;
  pair.pairedBy = onA ? "onlyA" : "onlyB";
  pair.direction = onA ? "down" : "up";
  // Uses the label of the side that has the theme, so labelSides must have run before.
  pair.words = "只在 " + (onA ? model.a.label : model.b.label);
  (onA ? pair.a : pair.b) = std::move(side);
  return pair;
}

// Recounts from the rows instead of adjusting the numbers, so it can be called again after any
// change to the list.
void countUnpaired(ComparisonModel& model) {
  model.pairing.unpairedA = static_cast<int>(
      std::count_if(model.obstacles.begin(), model.obstacles.end(), [](const ThemePair& p) { return p.pairedBy == "onlyA"; }));
  model.pairing.unpairedB = static_cast<int>(
      std::count_if(model.obstacles.begin(), model.obstacles.end(), [](const ThemePair& p) { return p.pairedBy == "onlyB"; }));
}

void pairObstacles(ComparisonModel& model, const RunToCompare& runA, const ReportModel& a, const RunToCompare& runB,
                   const ReportModel& b) {
  std::vector<KeyedSide> sidesA = keyedSides(runA.session, a);
  std::vector<KeyedSide> sidesB = keyedSides(runB.session, b);
  for (KeyedSide& left : sidesA) {
    // Skipping sides already paired keeps one theme of B from being used twice.
    auto right = std::find_if(sidesB.begin(), sidesB.end(),
                              [&](const KeyedSide& s) { return !s.paired && s.key == left.key; });
    if (right == sidesB.end()) continue;
    left.paired = right->paired = true;
    model.obstacles.push_back(pairOf(left.side, right->side, "same"));
  }
  // One-sided rows follow all the paired ones, A's before B's. joinThemes relies on this order to
  // find where a new pair belongs.
  for (KeyedSide& left : sidesA) {
    if (!left.paired) model.obstacles.push_back(oneSided(std::move(left.side), true, model));
  }
  for (KeyedSide& right : sidesB) {
    if (!right.paired) model.obstacles.push_back(oneSided(std::move(right.side), false, model));
  }
  countUnpaired(model);
}

void mixLanguages(ComparisonModel& model, const ReportModel& a, const ReportModel& b) {
  for (const LanguageCount& language : a.languages) {
    // B's count starts at 0 and is filled in by the second loop if B has the language too.
    model.languages.push_back({language.key, language.label, language.count, 0});
    model.languageTotalA += language.count;
  }
  for (const LanguageCount& language : b.languages) {
    auto row = std::find_if(model.languages.begin(), model.languages.end(),
                            [&](const LanguageMix& mix) { return mix.key == language.key; });
    if (row == model.languages.end()) {
      model.languages.push_back({language.key, language.label, 0, language.count});
    } else {
      row->b = language.count;
    }
    model.languageTotalB += language.count;
  }
  // Most spoken first, by both runs together. The stable sort leaves ties as they were added, A's
  // languages ahead of those only B has.
  std::stable_sort(model.languages.begin(), model.languages.end(),
                   [](const LanguageMix& x, const LanguageMix& y) { return x.a + x.b > y.a + y.b; });
}

void shareVideos(ComparisonModel& model, const ReportModel& a, const ReportModel& b) {
  std::map<std::string, const ReportVideo*> inB;
  // The map points into B's video list, which must outlive it. emplace keeps the first entry when
  // an id occurs twice.
  for (const ReportVideo& video : b.videos) inB.emplace(video.id, &video);
  for (const ReportVideo& video : a.videos) {
    auto found = inB.find(video.id);
    if (found == inB.end()) continue;
    const ReportVideo& later = *found->second;
    // Title and, if there is one, link come from A; B's link is the fallback. The plays are
    // compared as A's count against B's.
    model.sharedVideos.push_back(SharedVideo{
        .id = video.id,
        .title = video.title,
        .url = video.url ? video.url : later.url,
        .plays = countChange("plays", "播放", video.playCount, later.playCount),
    });
    inB.erase(found);  // a sample that lists a video twice shares it once
  }
}

}  // namespace

// Two themes or keywords are the same when these keys are equal, so letter case does not separate
// them. The Markdown output uses the same key to decide whether to print both names.
std::string themeKey(std::string_view theme) { return toLowerUnicode(comparableText(theme)); }

ComparisonModel compareRuns(const RunToCompare& a, const RunToCompare& b) {
  // Only the obstacles' quotes are shown, and they are checked apart.
  const ReportModel reportA = buildReportModel(a.session, QuoteLookup::none);
  const ReportModel reportB = buildReportModel(b.session, QuoteLookup::none);
  ComparisonModel model;
  model.a = headOf(a, reportA);
  model.b = headOf(b, reportB);
  // Keywords are compared by key but countries exactly. The heads must be filled in by now, since
  // the labels are taken from them.
  labelSides(model, themeKey(a.session.keyword) == themeKey(b.session.keyword), a.session.country == b.session.country);
  addNotes(model);
  model.figures = figuresOf(reportA, reportB);
  pairObstacles(model, a, reportA, b, reportB);
  mixLanguages(model, reportA, reportB);
  shareVideos(model, reportA, reportB);
  return model;
}

bool joinThemes(ComparisonModel& model, std::string_view themeA, std::string_view themeB) {
  const std::string keyA = themeKey(themeA);
  const std::string keyB = themeKey(themeB);
  // Looks only among rows of the given kind, so a theme that is already paired cannot be joined
  // again.
  auto rowOf = [&](const char* pairedBy, const std::string& key) {
    return std::find_if(model.obstacles.begin(), model.obstacles.end(), [&](const ThemePair& pair) {
      return pair.pairedBy == pairedBy && themeKey(pair.theme) == key;
    });
  };
  auto left = rowOf("onlyA", keyA);
  auto right = rowOf("onlyB", keyB);
  // Both rows are looked up before anything is changed, so a failed join leaves the model
  // untouched.
  if (left == model.obstacles.end() || right == model.obstacles.end()) return false;
  // Moves the sides out while their rows still exist; the emptied rows are erased next. A's side
  // goes first, which also sets the direction of the change.
  ThemePair joined = pairOf(std::move(*left->a), std::move(*right->b), "model");
  // Erase the later row first, so the earlier iterator stays valid.
  if (left > right) std::swap(left, right);
  model.obstacles.erase(right);
  model.obstacles.erase(left);
  // Searched anew because the erasures invalidated earlier positions. The joined row goes after
  // the existing pairs and before the first one-sided row, or at the end when none is left.
  auto firstOneSided = std::find_if(model.obstacles.begin(), model.obstacles.end(), [](const ThemePair& pair) {
    return pair.pairedBy == "onlyA" || pair.pairedBy == "onlyB";
  });
  model.obstacles.insert(firstOneSided, std::move(joined));
  countUnpaired(model);
  return true;
}

Json toJson(const ComparisonModel& model) { return writeFields(model); }

}  // namespace zindra
