/*
 * Gathers stateless helpers: ids, demo detection, video ranking, reading JSON out of model
 * answers, and text and count formatting. They share no data apart from makeId's per-thread random
 * generator and regexes built on first use.
 */
#include "core/helpers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "core/country.h"
#include "core/regex.h"
#include "core/text_patterns.h"
#include "core/text.h"

namespace zindra {

namespace {

// Digits come out lowest first, so each is put in front: 37 gives "1", then "11". Zero needs its
// own case because the loop would leave the text empty.
std::string base36(std::uint64_t value) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (value == 0) return "0";
  std::string out;
  while (value) {
    out.insert(out.begin(), digits[value % 36]);
    value /= 36;
  }
  return out;
}

}  // namespace

std::string makeId(std::string_view prefix) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // One generator per thread, seeded once, lets threads make ids at the same time without a lock.
  thread_local std::mt19937_64 random{std::random_device{}()};
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  // The suffix tells apart ids made in the same millisecond, with 36^6 (about 2.2 billion)
  // possible values; nothing checks for a repeat.
  std::string suffix;
  std::uniform_int_distribution<int> pick(0, 35);
  for (int i = 0; i < 6; ++i) suffix += digits[pick(random)];
  return std::string(prefix) + "_" + base36(static_cast<std::uint64_t>(now)) + "_" + suffix;
}

std::string countryLabelOf(std::string_view country) {
  return countryLabel(parseCountry(country).value_or(Country::SG));
}

std::string dataModeOf(std::string_view sourceId) { return sourceId == "mock" ? "demo" : "live"; }

// A stated "live" wins even over the source "mock". A session that settles neither way is judged
// by its videos: every id must look like "my12" or "sg3", and a session without videos is not a
// demo.
bool isDemoSession(const ResearchSession& session) {
  if (session.dataMode == "live") return false;
  if (session.dataMode == "demo" || session.sourceId == "mock") return true;
  if (session.videos.empty()) return false;
  static const Regex demoId("^(my|sg)[0-9]+$", true);
  for (const auto& video : session.videos) {
    if (!demoId.matches(video.id)) return false;
  }
  return true;
}

// A like weighs as much as 8 plays and a comment as much as 20: 1000 plays, 50 likes and 10
// comments score 1000 + 400 + 200 = 1600.
double rankScore(const VideoRecord& video) {
  return video.playCount + 8 * video.likeCount + 20 * video.commentCount;
}

Json extractJsonObject(std::string_view answer) {
  std::string text = trimWhite(answer);
  // Six characters is the least that holds both fences. A lone "```" both starts and ends with
  // one, and size() - 6 would wrap around.
  if (text.size() >= 6 && startsWith(text, "```") && endsWith(text, "```")) {
    std::string_view inner = std::string_view(text).substr(3, text.size() - 6);
    if (inner.size() >= 4 && toLowerUnicode(inner.substr(0, 4)) == "json") inner.remove_prefix(4);
    text = trimWhite(inner);
  }
  // Taking the first "{" to the last "}" drops prose on either side of the object.
  std::size_t first = text.find('{');
  std::size_t last = text.rfind('}');
  if (first == std::string::npos || last == std::string::npos) {
    throw std::runtime_error("模型没有返回 JSON 对象");
  }
  // A "}" that comes before the first "{" gets past the check above; the empty piece then makes
  // the parser throw.
  std::string_view piece = last < first ? std::string_view() : std::string_view(text).substr(first, last - first + 1);
  return parseJson(piece);
}

namespace {

// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
double roundHalfUp(double value) { return std::floor(value + 0.5); }

std::string integerText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0f", value);
  std::string out = buffer;
  return out == "-0" ? "0" : out;
}

}  // namespace

std::string formatCount(double value) {
  if (!std::isfinite(value)) return "—";
  // Rounding comes before the size test, so 9999.6 becomes 10000 and shows as "1万", not "10000".
  double rounded = roundHalfUp(value);
  if (std::fabs(rounded) < 10000) return integerText(rounded);
  double quotient = rounded / 10000;
  if (quotient >= 1000) return integerText(roundHalfUp(quotient)) + "万";
  // Working in whole tenths keeps the carry right: 12345 gives 12 tenths and "1.2万", 20000 gives
  // 20 and "2万" with no decimal, and 9999999 gives 10000 and "1000万".
  double tenths = roundHalfUp(quotient * 10);
  std::string out = integerText(std::trunc(tenths / 10));
  long long decimal = static_cast<long long>(std::fabs(std::fmod(tenths, 10.0)));
  if (tenths < 0 && tenths > -10) out = "-" + out;
  if (decimal != 0) {
    out += '.';
    out += std::to_string(decimal);
  }
  return out + "万";
}

std::string formatCount(const Json& value) {
  // A number stored as a string, like a null, shows the dash.
  if (!value.is_number()) return "—";
  return formatCount(value.get<double>());
}

std::string plainText(std::string_view text) {
  using namespace patterns;
  // The lazy match ends at the nearest "**", so "**a** and **b**" becomes "a and b".
  static const Regex bold(std::string(R"(\*\*()") + anyChar + R"(+?)\*\*)");
  static const Regex code("`([^`]+)`");
  static const Regex heading(std::string("(?m)^#+") + white + "+");
  static const Regex quoteMark(std::string("(?m)^>") + white + "+");
  static const Regex whiteRuns(std::string(white) + "+");
  std::string out = bold.replaceAll(text, "$1");
  out = code.replaceAll(out, "$1");
  out = heading.replaceAll(out, "");
  out = quoteMark.replaceAll(out, "");
  // Folding must follow the heading and quote steps, which find their marks at line starts.
  out = whiteRuns.replaceAll(out, " ");
  return trimWhite(out);
}

}  // namespace zindra
