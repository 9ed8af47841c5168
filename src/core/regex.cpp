/*
 * Compiles a pattern once and runs it over UTF-8 text through ICU. Searches build a fresh matcher
 * per call that walks the caller's bytes directly, so offsets need no conversion. Replacement
 * instead goes through a UTF-16 copy and back. Failed ICU statuses from compiling, searching and
 * replacing become exceptions.
 */
#include "core/regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <stdexcept>

namespace zindra {

namespace {

// Malformed bytes become U+FFFD here, so a replaced text can differ from its input even where
// nothing matched.
icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Runs a matcher over UTF-8 text in place; ICU then reports byte offsets.
class Utf8Matcher {
 public:
  Utf8Matcher(const icu::RegexPattern& pattern, std::string_view text) : text_(text) {
    UErrorCode status = U_ZERO_ERROR;
    // The UText points at the caller's bytes without copying them, so the text must outlive this
    // matcher.
    utext_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    matcher_.reset(pattern.matcher(status));
    // One check covers both calls above, since ICU functions do nothing when handed a failed
    // status.
    if (U_FAILURE(status)) throw std::runtime_error("regex: cannot open matcher");
    matcher_->reset(utext_);
    // Backtracking state lives on the heap without ICU's 8 MB cap, so long
    // outside texts match instead of failing half-way.
    matcher_->setStackLimit(0, status);
  }
  ~Utf8Matcher() { utext_close(utext_); }

  bool find() {
    UErrorCode status = U_ZERO_ERROR;
    bool found = matcher_->find(status);
    // A failed search is no answer at all; "no match" would be a wrong one.
    if (U_FAILURE(status)) throw std::runtime_error(std::string("regex: ") + u_errorName(status));
    return found;
  }

  // Valid only after find() has returned true. Offsets count bytes: the digit in "é7" is at 2 to
  // 3, as "é" takes two.
  RegexMatch current() const {
    UErrorCode status = U_ZERO_ERROR;
    RegexMatch m;
    m.start = static_cast<std::size_t>(matcher_->start64(status));
    m.end = static_cast<std::size_t>(matcher_->end64(status));
    m.text.assign(text_.substr(m.start, m.end - m.start));
    int32_t groups = matcher_->groupCount();
    for (int32_t g = 1; g <= groups; ++g) {
      int64_t s = matcher_->start64(g, status);
      int64_t e = matcher_->end64(g, status);
      // ICU gives -1 as the start of a group that took no part. Both lists still grow, keeping
      // group g at index g - 1: (a)|(b) on "b" gives "" and "b", with false and true.
      bool took = s >= 0 && U_SUCCESS(status);
      m.matchedGroups.push_back(took);
      m.groups.push_back(took ? std::string(text_.substr(s, e - s)) : std::string());
    }
    return m;
  }

 private:
  std::string_view text_;
  UText* utext_ = nullptr;
  std::unique_ptr<icu::RegexMatcher> matcher_;
};

}  // namespace

Regex::Regex(std::string_view pattern, bool caseInsensitive) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  uint32_t flags = caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
  pattern_.reset(icu::RegexPattern::compile(fromUtf8(pattern), flags, parseError, status));
  if (U_FAILURE(status)) {
    throw std::invalid_argument("bad regular expression: " + std::string(pattern));
  }
}

Regex::~Regex() = default;

std::optional<RegexMatch> Regex::search(std::string_view text) const {
  Utf8Matcher matcher(*pattern_, text);
  if (!matcher.find()) return std::nullopt;
  return matcher.current();
}

// Matches come left to right without overlap. ICU steps past an empty match, so the loop ends: x*
// on "ab" gives three empty matches, at 0, 1 and 2.
std::vector<RegexMatch> Regex::searchAll(std::string_view text) const {
  Utf8Matcher matcher(*pattern_, text);
  std::vector<RegexMatch> all;
  while (matcher.find()) all.push_back(matcher.current());
  return all;
}

std::string Regex::replace(std::string_view text, std::string_view replacement, bool all) const {
  UErrorCode status = U_ZERO_ERROR;
  // Named because the matcher refers to this string rather than copying it; it must live until the
  // replacement is done.
  icu::UnicodeString input = fromUtf8(text);
  std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(input, status));
  matcher->setStackLimit(0, status);
  icu::UnicodeString result =
      all ? matcher->replaceAll(fromUtf8(replacement), status) : matcher->replaceFirst(fromUtf8(replacement), status);
  // A replacement naming a group the pattern lacks, such as $3 with one group, ends here once a
  // match uses it.
  if (U_FAILURE(status)) throw std::runtime_error("regex: replace failed");
  return toUtf8(result);
}

}  // namespace zindra
