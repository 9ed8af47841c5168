/*
 * Checks, repairs, measures, cuts and searches UTF-8 text held as bytes. Counting, cutting and
 * trimming share one decoding walk, forEachCodePoint, which reports each code point with its byte
 * offsets; that is how a limit given in UTF-16 units turns into a byte position. The walk reads
 * ill-formed bytes as U+FFFD but does not change them, so a caller that needs well-formed output
 * runs sanitizeUtf8 first, as quotedInput and toLowerUnicode do.
 */
#include "core/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace zindra {

bool isValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  std::size_t length = text.size();
  for (std::size_t i = 0; i < length;) {
    // Runs of ASCII eight bytes at a time: most of a comment in Malay or
    // English, and every member name and number of a stored session.
    std::uint64_t eight = 0;
    // The mask picks the top bit of each of the eight bytes; all clear means all ASCII. memcpy
    // reads them without needing `s + i` to be aligned.
    while (i + sizeof eight <= length && (std::memcpy(&eight, s + i, sizeof eight), (eight & 0x8080808080808080u) == 0)) {
      i += sizeof eight;
    }
    // The run above may end exactly at the text's end, where s[i] must not be read.
    if (i >= length) break;
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    // Small windows keep ICU's int32 offsets safe on texts beyond 2 GiB.
    int32_t window = static_cast<int32_t>(std::min<std::size_t>(length - i, 4));
    int32_t j = 0;
    UChar32 c;
    U8_NEXT(s + i, j, window, c);
    if (c < 0) return false;
    i += static_cast<std::size_t>(j);
  }
  return true;
}

std::string sanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  std::size_t length = text.size();
  std::size_t i = 0;
  while (i < length) {
    if (s[i] < 0x80) {
      out += static_cast<char>(s[i++]);
      continue;
    }
    // Work in int32 windows so texts larger than 2 GiB do not overflow ICU's macros.
    int32_t window = static_cast<int32_t>(std::min<std::size_t>(length - i, 4));
    int32_t j = 0;
    UChar32 c;
    U8_NEXT(s + i, j, window, c);
    if (c < 0) {
      // U+FFFD in UTF-8. It takes three bytes, so the result can outgrow the reserved size when
      // single bad bytes are replaced.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.data() + i, j);
    }
    i += j;
  }
  return out;
}

namespace {

// Calls f(code point, start, end) with byte offsets, `end` being one past the last byte; the walk
// stops as soon as f returns false.
template <typename F>
void forEachCodePoint(std::string_view text, F&& f) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  std::size_t length = text.size();
  std::size_t i = 0;
  while (i < length) {
    std::size_t start = i;
    UChar32 c;
    if (s[i] < 0x80) {
      c = s[i++];
    } else {
      int32_t window = static_cast<int32_t>(std::min<std::size_t>(length - i, 4));
      int32_t j = 0;
      U8_NEXT(s + i, j, window, c);
      if (c < 0) c = 0xFFFD;
      i += j;
    }
    if (!f(static_cast<char32_t>(c), start, i)) return;
  }
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  forEachCodePoint(text, [&](char32_t c, std::size_t, std::size_t) {
    units += c > 0xFFFF ? 2 : 1;
    return true;
  });
  return units;
}

std::string utf16Prefix(std::string_view text, std::size_t units) {
  std::size_t used = 0;
  std::size_t cut = 0;
  forEachCodePoint(text, [&](char32_t c, std::size_t, std::size_t end) {
    std::size_t width = c > 0xFFFF ? 2 : 1;
    // A code point that does not fit ends the walk, even with one unit left: "a😀" cut to 2 units
    // gives "a", since 1 + 2 exceeds 2.
    if (used + width > units) return false;
    used += width;
    cut = end;
    return true;
  });
  return std::string(text.substr(0, cut));
}

bool isUnicodeWhiteSpace(char32_t c) {
  // ASCII's white space is tab to carriage return and the space; answering
  // it here spares ICU's property lookup for most characters of a comment.
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  // U+FEFF, the byte-order mark, lacks Unicode's White_Space property and is added by hand.
  return c == 0xFEFF || u_isUWhiteSpace(static_cast<UChar32>(c));
}

std::string trimWhite(std::string_view text) {
  std::size_t first = std::string_view::npos;
  std::size_t last = 0;
  forEachCodePoint(text, [&](char32_t c, std::size_t start, std::size_t end) {
    if (!isUnicodeWhiteSpace(c)) {
      if (first == std::string_view::npos) first = start;
      // Moves on with each character that is not white, so inner white space stays: " a b " ends
      // with first 1 and last 4, giving "a b".
      last = end;
    }
    return true;
  });
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, last - first));
}

std::string toLowerUnicode(std::string_view text) {
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  std::string out;
  if (ascii) {
    out.assign(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  // Case-map the UTF-8 directly; a round trip through UTF-16 costs twice.
  struct CloseCaseMap {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
  };
  // Opened once per thread and closed when the thread ends, so calls neither reopen the map nor
  // share it across threads.
  thread_local std::unique_ptr<UCaseMap, CloseCaseMap> caseMap([] {
    UErrorCode status = U_ZERO_ERROR;
    return ucasemap_open("", 0, &status);
  }());
  std::string clean = isValidUtf8(text) ? std::string(text) : sanitizeUtf8(text);
  // Lower-casing can lengthen UTF-8, hence the spare room: 10 bytes get 10 + 5 + 16 = 31.
  out.resize(clean.size() + clean.size() / 2 + 16);
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = ucasemap_utf8ToLower(caseMap.get(), out.data(), static_cast<int32_t>(out.size()), clean.data(),
                                           static_cast<int32_t>(clean.size()), &status);
    // ICU reports the length it needs, so the second try has exactly enough room; the missing
    // terminator is then only a warning, not a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(written));
      continue;
    }
    if (U_FAILURE(status)) return clean;
    out.resize(static_cast<std::size_t>(written));
    return out;
  }
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test comes first because the subtraction would wrap for a suffix longer than the
  // text.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // In "a\n\nb" the pieces start at 0, 2 and 3, and the empty one at 2 is left out. `start` then
  // becomes 5, past the size of 4, which ends the loop even without a final line feed.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string replaceFirst(std::string_view text, std::string_view from, std::string_view to) {
  // find would report an empty `from` at 0 and `to` would be put in front, so it counts as absent.
  std::size_t at = from.empty() ? std::string_view::npos : text.find(from);
  if (at == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, at));
  out += to;
  out += text.substr(at + from.size());
  return out;
}

std::string quotedInput(std::string_view text) {
  constexpr std::size_t shownUnits = 80;
  const std::string clean = sanitizeUtf8(text);
  std::string shown = utf16Prefix(clean, shownUnits);
  // `shown` is a prefix of `clean`, so fewer bytes mean that something was cut.
  if (shown.size() < clean.size()) shown += "…";
  return "“" + shown + "”";
}

}  // namespace zindra
