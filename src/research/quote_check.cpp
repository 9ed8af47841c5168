#include "research/quote_check.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/text.h"

namespace zindra {

const char* const uncheckedQuoteNote = "样本评论里没找到这句原话";

namespace {

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Most comments are NFC already: ASCII always is, and ICU's quick check on
// the UTF-8 itself settles nearly all the rest without a UTF-16 copy. Only
// text that may change goes through the full normalisation.
std::string nfc(std::string text) {
  if (isAscii(text)) return text;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  if (normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return text;
  status = U_ZERO_ERROR;
  icu::UnicodeString normal = normalizer->normalize(icu::UnicodeString::fromUTF8(piece), status);
  if (U_FAILURE(status)) return text;
  std::string out;
  normal.toUTF8String(out);
  return out;
}

// Runs of white space become one space and none is left at either end;
// every other character is copied as its own bytes. `text` is valid UTF-8.
std::string foldWhiteSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  bool inSpace = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    UChar32 c = bytes[i];
    if (c < 0x80) {
      ++i;
    } else {
      const int32_t window = static_cast<int32_t>(std::min<std::size_t>(text.size() - i, 4));
      int32_t length = 0;
      U8_NEXT(bytes + i, length, window, c);
      i += static_cast<std::size_t>(length);
    }
    if (isUnicodeWhiteSpace(static_cast<char32_t>(c))) {
      inSpace = true;
      continue;
    }
    if (inSpace && !out.empty()) out += ' ';
    inSpace = false;
    out.append(text.data() + start, i - start);
  }
  return out;
}

// One comment with its text in comparable form, kept for every quote.
struct ComparableComment {
  const CommentRecord* record;
  std::string videoId;
  std::string text;
};

// The session's comments in their order, and where each video's are: a
// digest's quote is looked up in its own video's comments first, and most
// are found there, so that search need not pass every other comment.
struct ComparableComments {
  std::vector<ComparableComment> all;
  std::unordered_map<std::string, std::vector<std::size_t>> byVideo;  // positions in `all`
};

ComparableComments comparableComments(const CommentsByVideo& all) {
  ComparableComments out;
  for (const auto& [videoId, comments] : all) {
    for (const CommentRecord& comment : comments) {
      out.byVideo[videoId].push_back(out.all.size());
      out.all.push_back({&comment, videoId, comparableText(comment.text)});
    }
  }
  return out;
}

// Finds quotes in comments on whole user-perceived characters (grapheme
// clusters): half of a family emoji joined by U+200D, or one of the two
// regional indicators of a flag, is not a quote of the comment that holds
// the whole.
class GraphemeMatcher {
 public:
  GraphemeMatcher() {
    UErrorCode status = U_ZERO_ERROR;
    breaks_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) breaks_.reset();
  }

  bool holds(const std::string& text, const std::string& quote) {
    for (std::size_t at = text.find(quote); at != std::string::npos; at = text.find(quote, at + 1)) {
      if (onBoundaries(text, at, at + quote.size())) return true;
    }
    return false;
  }

 private:
  bool onBoundaries(const std::string& text, std::size_t start, std::size_t end) {
    if (!breaks_) return true;  // without the rules, a byte match is the best there is
    UErrorCode status = U_ZERO_ERROR;
    UText* view = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return true;
    // Over UTF-8 the iterator's positions are byte offsets.
    breaks_->setText(view, status);
    const bool whole = U_SUCCESS(status) && breaks_->isBoundary(static_cast<int32_t>(start)) &&
                       breaks_->isBoundary(static_cast<int32_t>(end));
    utext_close(view);
    return whole;
  }

  std::unique_ptr<icu::BreakIterator> breaks_;
};

// The first comment holding `quote`: among all comments, among `video`'s
// own (`ownVideo`), or among every other video's.
const ComparableComment* findIn(GraphemeMatcher& matcher, const ComparableComments& comments, const std::string& quote,
                                const std::string& video, bool ownVideo) {
  if (!video.empty() && ownVideo) {
    const auto own = comments.byVideo.find(video);
    if (own == comments.byVideo.end()) return nullptr;
    for (std::size_t at : own->second) {
      if (matcher.holds(comments.all[at].text, quote)) return &comments.all[at];
    }
    return nullptr;
  }
  for (const ComparableComment& comment : comments.all) {
    if (!video.empty() && comment.videoId == video) continue;
    if (matcher.holds(comment.text, quote)) return &comment;
  }
  return nullptr;
}

}  // namespace

std::string comparableText(std::string_view text) {
  return foldWhiteSpace(nfc(isValidUtf8(text) ? std::string(text) : sanitizeUtf8(text)));
}

QuoteCheckResult quoteCheckOf(std::vector<QuoteCheck> quotes) {
  QuoteCheckResult result;
  for (QuoteCheck& quote : quotes) {
    if (quote.found) ++result.found;
    else quote.note = uncheckedQuoteNote;
  }
  result.total = static_cast<int>(quotes.size());
  result.quotes = std::move(quotes);
  result.countText = quoteCountText(result);
  return result;
}

std::vector<QuotePlace> quotePlaces(const std::vector<AngleItem>& angles, const std::vector<ObstacleItem>& obstacleItems,
                                    const std::vector<CommentDigest>& digests) {
  std::vector<QuotePlace> places;
  auto add = [&](const std::string& text, std::string where, const std::string& videoId = {}) {
    if (!trimWhite(text).empty()) places.push_back({text, std::move(where), videoId});
  };
  for (std::size_t i = 0; i < angles.size(); ++i) add(angles[i].quote, "angles/" + std::to_string(i));
  std::size_t obstacles = 0;
  std::size_t wishes = 0;
  for (const ObstacleItem& item : obstacleItems) {
    if (item.kind == "content") {
      add(item.quote, "contentWants/" + std::to_string(wishes++));
    } else {
      add(item.quote, "obstacles/" + std::to_string(obstacles++));
    }
  }
  for (std::size_t d = 0; d < digests.size(); ++d) {
    const auto& themes = digests[d].commentThemes;
    for (std::size_t t = 0; t < themes.size(); ++t) {
      add(themes[t].quote, "digests/" + std::to_string(d) + "/commentThemes/" + std::to_string(t), digests[d].videoId);
    }
  }
  return places;
}

QuoteCheckResult checkQuotes(const std::vector<QuotePlace>& places, const CommentsByVideo& comments,
                             const QuoteCheckResult* earlier) {
  std::unordered_map<std::string_view, const QuoteCheck*> kept;
  if (earlier && earlier->matcher == quoteMatcher) {
    for (const QuoteCheck& check : earlier->quotes) kept.emplace(check.where, &check);
  }
  std::optional<ComparableComments> stored;  // made for the first quote looked up
  std::optional<GraphemeMatcher> matcher;
  std::vector<QuoteCheck> checks;
  for (const QuotePlace& place : places) {
    QuoteCheck check;
    check.text = place.text;
    check.where = place.where;
    if (const auto found = kept.find(place.where); found != kept.end() && found->second->text == place.text) {
      check.found = found->second->found;
      check.commentId = found->second->commentId;
      check.videoId = found->second->videoId;
      checks.push_back(std::move(check));
      continue;
    }
    const std::string quote = comparableText(place.text);
    const ComparableComment* match = nullptr;
    if (!quote.empty()) {
      if (!stored) stored = comparableComments(comments);
      if (!matcher) matcher.emplace();
      match = findIn(*matcher, *stored, quote, place.videoId, true);
      if (!match && !place.videoId.empty()) match = findIn(*matcher, *stored, quote, place.videoId, false);
    }
    if (match) {
      check.found = true;
      check.commentId = match->record->id;
      check.videoId = match->videoId;
    }
    checks.push_back(std::move(check));
  }
  QuoteCheckResult result = quoteCheckOf(std::move(checks));
  result.matcher = quoteMatcher;
  return result;
}

QuoteCheckResult checkBriefQuotes(const ResearchSession& session) {
  return checkQuotes(quotePlaces(session.brief.angleItems, session.brief.obstacles, session.digests),
                     session.commentsByVideo);
}

std::string quoteCountText(const QuoteCheckResult& result) {
  return "原话核对：" + std::to_string(result.found) + "/" + std::to_string(result.total) + " 句在样本评论里";
}

}  // namespace zindra
