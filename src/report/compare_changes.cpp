/*
 * Turns A's and B's values of a figure into the texts and the direction shown for them.
 * countChange and rateChange both start from figureOf, which fills in the raw values, the
 * difference and the rounded percentage, then word the result: counts by percentage, rates by
 * percentage points. shareMove works out the same difference and percentage but returns only a
 * direction and words. A change too small to survive the rounding is worded as nearly level and
 * gets the direction "same".
 */
#include "report/compare_changes.h"

#include <cmath>
#include <cstdio>

#include "core/helpers.h"

namespace zindra {

namespace {

const char* directionOf(double change) { return change > 0 ? "up" : change < 0 ? "down" : "same"; }

// The change against `a` in whole percent, halves away from zero; none when
// `a` is not above 0 or either value is not a number.
std::optional<double> percentOf(double a, double b) {
  // The division needs a value above 0 on A's side. From 8 to 11 is 37.5, given as 38; from 8 to 5
  // is -37.5, given as -38.
  if (!std::isfinite(a) || !std::isfinite(b) || a <= 0) return std::nullopt;
  const double percent = std::round((b - a) / a * 100);
  return percent == 0 ? 0.0 : percent;  // never "-0"
}

// "0.6", "1", "12.3": one decimal at most, halves away from zero.
std::string tenthsText(double value) {
  // The sign is dropped here and added back by the caller. 0.04 gives 0 tenths and the text "0",
  // by which rateChange recognises a negligible change.
  const double tenths = std::round(std::fabs(value) * 10);
  char buffer[32];
  if (std::fmod(tenths, 10.0) == 0) {
    std::snprintf(buffer, sizeof buffer, "%.0f", tenths / 10);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f", tenths / 10);
  }
  return buffer;
}

std::string signOf(double change) { return change > 0 ? "+" : change < 0 ? "-" : ""; }

// The shared wording: equal, equal once rounded, or more or fewer by the
// percentage; `more` and `fewer` are the verbs.
std::string percentWords(double change, std::optional<double> percent, const char* more, const char* fewer) {
  // Tested first because `percent` is empty when both values are 0. Past this line it is read
  // unchecked, so a caller with a nonzero change must have a percentage.
  if (change == 0) return "持平";
  if (*percent == 0) return "基本持平";
  return std::string(*percent > 0 ? more : fewer) + " " + jsNumberText(std::fabs(*percent)) + "%";
}

FigureChange figureOf(std::string key, std::string label, double a, double b) {
  FigureChange figure;
  figure.key = std::move(key);
  figure.label = std::move(label);
  figure.a = a;
  figure.b = b;
  figure.change = std::isfinite(a) && std::isfinite(b) ? b - a : 0;
  figure.percent = percentOf(a, b);
  return figure;
}

}  // namespace

FigureChange countChange(std::string key, std::string label, double a, double b) {
  FigureChange figure = figureOf(std::move(key), std::move(label), a, b);
  figure.aText = formatCount(a);
  figure.bText = formatCount(b);
  figure.changeText = figure.change == 0 ? "0" : signOf(figure.change) + formatCount(std::fabs(figure.change));
  if (figure.percent || figure.change == 0) {
    figure.words = percentWords(figure.change, figure.percent, "多了", "少了");
    // From 1000 to 1001 the percentage rounds to 0, so the direction is "same" although the change
    // text still carries the difference.
    figure.direction = figure.percent && *figure.percent == 0 ? "same" : directionOf(figure.change);
  } else {
    // Nothing on A's side to take a share of.
    figure.words = "从 0 到 " + figure.bText;
    figure.direction = directionOf(figure.change);
  }
  return figure;
}

FigureChange rateChange(std::string key, std::string label, double a, double b) {
  FigureChange figure = figureOf(std::move(key), std::move(label), a, b);
  figure.aText = formatRate(a);
  figure.bText = formatRate(b);
  const double points = figure.change * 100;
  const std::string pointsText = tenthsText(points);
  figure.changeText = figure.change == 0     ? "0"
                      : pointsText == "0" ? "约 0 个百分点"
                                          : signOf(figure.change) + pointsText + " 个百分点";
  if (figure.change == 0) {
    figure.words = "持平";
    figure.direction = "same";
  } else if (pointsText == "0") {
    figure.words = "基本持平";
    figure.direction = "same";
  } else {
    figure.words = std::string(points > 0 ? "高了 " : "低了 ") + pointsText + " 个百分点";
    figure.direction = directionOf(figure.change);
  }
  return figure;
}

ShareMove shareMove(double a, double b, const std::string& bSpread) {
  const double change = std::isfinite(a) && std::isfinite(b) ? b - a : 0;
  const std::optional<double> percent = percentOf(a, b);
  // A real change without a percentage means A's share was not above 0, so there is nothing to
  // divide by and B's spread is named instead.
  if (!percent && change != 0) return {directionOf(change), "从 0 到 " + bSpread};
  return {percent && *percent == 0 ? "same" : directionOf(change), percentWords(change, percent, "多了", "少了")};
}

}  // namespace zindra
