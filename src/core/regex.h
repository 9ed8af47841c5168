#pragma once
// A thin layer over ICU regular expressions on UTF-8 text. Patterns follow
// ICU syntax; "." never matches a line end, as in the matching rules.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace zindra {

struct RegexMatch {
  std::string text;                  // the whole match
  std::vector<std::string> groups;   // groups[0] is group 1; empty text when a group did not take part
  std::vector<bool> matchedGroups;   // whether each group took part
  std::size_t start = 0;             // byte offsets into the searched UTF-8 text
  std::size_t end = 0;
};

class Regex {
 public:
  // Compiles once; throws std::invalid_argument on a bad pattern.
  explicit Regex(std::string_view pattern, bool caseInsensitive = false);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  std::optional<RegexMatch> search(std::string_view text) const;
  std::vector<RegexMatch> searchAll(std::string_view text) const;
  bool matches(std::string_view text) const { return search(text).has_value(); }
  // `replacement` uses ICU's $1 syntax.
  std::string replaceAll(std::string_view text, std::string_view replacement) const {
    return replace(text, replacement, true);
  }
  std::string replaceFirst(std::string_view text, std::string_view replacement) const {
    return replace(text, replacement, false);
  }

 private:
  std::string replace(std::string_view text, std::string_view replacement, bool all) const;
  std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace zindra
