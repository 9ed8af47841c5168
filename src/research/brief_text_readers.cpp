// Readers that recover angles, obstacles, quotes and evidence from the
// Markdown a brain (or an older brief) wrote. They see untrusted text of any
// size, so every pattern here runs in linear time; the two matches whose
// regular expressions would rescan a long line once per candidate are done by
// hand with the same leftmost, backtracking semantics.
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "core/regex.h"
#include "core/text.h"
#include "research/brief_writer.h"
#include "core/text_patterns.h"

namespace zindra {

namespace {

using patterns::isLineEnd;

std::string pattern(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out += piece;
  return out;
}

icu::UnicodeString toUnicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text, int32_t start, int32_t end) {
  std::string out;
  text.tempSubStringBetween(start, end).toUTF8String(out);
  return out;
}

bool isColon(UChar c) { return c == u'：' || c == u':'; }
bool isOpeningMark(UChar c) { return c == u'「' || c == u'"' || c == u'\''; }
bool isClosingMark(UChar c) { return c == u'」' || c == u'"' || c == u'\'' || c == u'。' || c == u'\n'; }

// A run of digits as a count; one too long for any sample reads as missing.
double digitsValue(const std::string& digits) {
  const double value = std::strtod(digits.c_str(), nullptr);
  return isPlausibleCount(value) ? value : 0;
}

// Cuts `text` where `label` followed by a colon of either kind first occurs.
std::string cutAtLabel(std::string_view text, std::string_view label) {
  for (std::size_t at = text.find(label); at != std::string_view::npos; at = text.find(label, at + 1)) {
    std::string_view after = text.substr(at + label.size());
    if (startsWith(after, ":") || startsWith(after, "：")) return std::string(text.substr(0, at));
  }
  return std::string(text);
}

// Removes one leading "-", "•" or "*" and the white space after it. By hand:
// a regular-expression replacement copies the whole line twice.
std::string_view withoutBullet(std::string_view line) {
  std::size_t at;
  if (startsWith(line, "-") || startsWith(line, "*")) {
    at = 1;
  } else if (startsWith(line, "•")) {
    at = std::string_view("•").size();
  } else {
    return line;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(line.size(), INT32_MAX));
  for (auto i = static_cast<int32_t>(at); i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !isUnicodeWhiteSpace(static_cast<char32_t>(c))) return line.substr(start);
  }
  return {};
}

// "原话", a colon, optional white space, at most one opening mark, then the
// shortest run that a closing mark or the end of the text follows.
std::optional<std::string> quoteAfterSaidMark(std::string_view text) {
  static const icu::UnicodeString said(u"原话");
  const icu::UnicodeString u = toUnicode(text);
  const int32_t n = u.length();
  const int32_t firstSaid = u.indexOf(said);
  if (firstSaid < 0) return std::nullopt;
  // For each position, where the next closing mark or line end is: a run that
  // starts before it either ends there (a closing mark) or fails (a line end).
  std::vector<int32_t> nextStop(static_cast<std::size_t>(n) + 1, n);
  for (int32_t i = n - 1; i >= 0; --i) {
    nextStop[i] = (isClosingMark(u[i]) || isLineEnd(u[i])) ? i : nextStop[i + 1];
  }
  auto runEnd = [&](int32_t start) -> int32_t {
    if (start >= n || isLineEnd(u[start])) return -1;
    const int32_t stop = nextStop[u.moveIndex32(start, 1)];
    return (stop == n || isClosingMark(u[stop])) ? stop : -1;
  };
  for (int32_t at = firstSaid; at >= 0; at = u.indexOf(said, at + 2)) {
    const int32_t afterColon = at + 3;
    if (afterColon > n || !isColon(u[at + 2])) continue;
    int32_t white = afterColon;
    while (white < n && isUnicodeWhiteSpace(u.char32At(white))) white = u.moveIndex32(white, 1);
    // The white space gives characters back one at a time, longest first.
    for (int32_t k = white;; k = u.moveIndex32(k, -1)) {
      if (k < n && isOpeningMark(u[k])) {
        if (int32_t end = runEnd(k + 1); end >= 0) return toUtf8(u, k + 1, end);
      }
      if (int32_t end = runEnd(k); end >= 0) return toUtf8(u, k, end);
      if (k == afterColon) break;
    }
  }
  return std::nullopt;
}

// The capture of ^\*{0,2}(.+?)\*{0,2}\s*[：:] — the shortest label before a
// colon. Done by hand: a lazy group followed by \s* rescans each white-space
// run once per character of it.
std::optional<std::string> labelBeforeColon(std::string_view line) {
  const icu::UnicodeString u = toUnicode(line);
  const int32_t n = u.length();
  int32_t leading = 0;
  while (leading < n && leading < 2 && u[leading] == u'*') ++leading;
  for (int32_t start = leading; start >= 0; --start) {
    if (start >= n || isLineEnd(u[start])) continue;
    const int32_t first = u.moveIndex32(start, 1);
    int32_t colon = first;
    while (colon < n && !isColon(u[colon])) ++colon;
    if (colon >= n) continue;
    // The shortest label leaves the white space and up to two asterisks
    // before the colon outside, but keeps at least one character.
    int32_t end = colon;
    while (end > first && isUnicodeWhiteSpace(u[end - 1])) --end;
    for (int stars = 0; stars < 2 && end > first && u[end - 1] == u'*'; ++stars) --end;
    int32_t lineEnd = start;
    while (lineEnd < end && !isLineEnd(u[lineEnd])) ++lineEnd;
    if (lineEnd < end) continue;
    return toUtf8(u, start, end);
  }
  return std::nullopt;
}

std::string beforeFirstColon(std::string_view text) {
  std::size_t cut = std::min(text.find(':'), text.find("："));
  return std::string(text.substr(0, cut));
}

std::string obstacleThemeOf(std::string_view line) {
  const std::string_view rest = withoutBullet(line);
  std::optional<std::string> label = labelBeforeColon(rest);
  std::string theme = plainText(trimWhite(label ? *label : beforeFirstColon(rest)));
  if (std::size_t at = theme.find("出现在"); at != std::string::npos) theme.resize(at);
  return trimWhite(theme);
}

std::string angleTitleOf(std::string_view headline, const std::string& number) {
  std::string title = trimWhite(cutAtLabel(cutAtLabel(headline, "原话"), "证据"));
  for (std::string_view stop : {"。", "．"}) {
    if (endsWith(title, stop)) {
      title.resize(title.size() - stop.size());
      break;
    }
  }
  title = trimWhite(title);
  return title.empty() ? "角度 " + number : title;
}

std::string angleDoOf(std::string_view body) {
  for (std::string_view raw : nonEmptyLines(body)) {
    std::string line = plainText(raw);
    if (line.empty() || startsWith(line, "证据") || startsWith(line, "当地原话") || startsWith(line, "原话")) continue;
    return trimWhite(cutAtLabel(cutAtLabel(line, "证据"), "当地原话"));
  }
  return {};
}

std::string withoutAsterisks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '*') out += c;
  }
  return out;
}

}  // namespace

bool isContentWish(std::string_view theme) {
  return contains(theme, "安装") || contains(theme, "下一条") || contains(theme, "想看") || contains(theme, "内容");
}

std::string extractQuote(std::string_view text) {
  static const Regex codeSpan("`([^`]+)`");
  if (auto span = codeSpan.search(text)) return trimWhite(span->groups[0]);
  if (auto said = quoteAfterSaidMark(text)) return plainText(*said);
  return {};
}

std::string extractEvidence(std::string_view text) {
  static const Regex labelled(pattern({"证据[：:]", patterns::white, "*(", patterns::anyChar, "+)"}));
  if (auto found = labelled.search(text)) {
    std::string line = plainText(found->groups[0]);
    if (std::size_t at = line.find("当地原话"); at != std::string::npos) line.resize(at);
    return trimWhite(line);
  }
  static const Regex share(pattern({"出现在", patterns::white, "*", patterns::digit, "+", patterns::white, "*/",
                                    patterns::white, "*", patterns::digit, "+", patterns::white, "*条[^。\\n]*"}));
  if (auto found = share.search(plainText(text))) return trimWhite(found->text);
  return {};
}

std::vector<AngleItem> parseAngleText(std::string_view raw) {
  const std::string text = trimWhite(raw);
  if (text.empty()) return {};
  // Blank lines before a number are passed over by starting at the last line
  // feed before it rather than the first: the trimmed blocks are the same,
  // and the search does not rescan a run of blank lines from each of them.
  // The text gets a leading line feed so that the pattern need not try "^"
  // at every position; the text is trimmed, so nothing else changes.
  static const Regex numbered(pattern({"\\n", patterns::whiteNoLineFeed, "*\\*{0,2}(", patterns::digit, "+)",
                                       patterns::white, "*[.、|]?", patterns::white, "*(", patterns::anyChar, "+)"}));
  const std::string searched = "\n" + text;
  const std::vector<RegexMatch> lines = numbered.searchAll(searched);
  std::vector<AngleItem> items;
  items.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t end = i + 1 < lines.size() ? lines[i + 1].start : searched.size();
    const std::string block = trimWhite(std::string_view(searched).substr(lines[i].start, end - lines[i].start));
    const std::size_t firstLineEnd = block.find('\n');
    const std::string body =
        firstLineEnd == std::string::npos ? std::string() : trimWhite(std::string_view(block).substr(firstLineEnd + 1));
    const std::string headline = trimWhite(withoutAsterisks(lines[i].groups[1]));
    const std::string both = headline + "\n" + body;

    AngleItem item;
    item.title = angleTitleOf(headline, lines[i].groups[0]);
    item.doText = angleDoOf(body);
    item.evidence = extractEvidence(both);
    item.quote = extractQuote(both);
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<ObstacleItem> parseObstacleText(std::string_view raw, double defaultTotal) {
  const std::string text = trimWhite(raw);
  if (text.empty()) return {};
  static const Regex share(pattern({"出现在", patterns::white, "*(", patterns::digit, "+)", patterns::white, "*/",
                                    patterns::white, "*(", patterns::digit, "+)", patterns::white, "*条"}));
  static const Regex coverage(
      pattern({"覆盖约?", patterns::white, "*(", patterns::digit, "+)", patterns::white, "*条"}));
  std::vector<ObstacleItem> items;
  for (std::string_view piece : nonEmptyLines(text)) {
    const std::string line = trimWhite(withoutBullet(piece));
    if (line.empty()) continue;
    const std::string plain = plainText(line);
    const auto hits = share.search(plain);
    if (!hits || contains(line, "不计入") || contains(line, "不是购买障碍")) continue;
    std::string theme = obstacleThemeOf(line);
    if (theme.empty() || utf16Length(theme) > 80) continue;
    const auto covered = coverage.search(plain);

    ObstacleItem item;
    item.videoHits = digitsValue(hits->groups[0]);
    const double total = digitsValue(hits->groups[1]);
    item.videoTotal = total == 0 ? defaultTotal : total;
    item.commentCount = covered ? digitsValue(covered->groups[0]) : 0;
    item.quote = extractQuote(line);
    item.kind = isContentWish(theme) ? "content" : "buy";
    item.theme = std::move(theme);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace zindra
