#include "research/quote_check.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>

#include "core/text.h"

namespace zindra {

const char* const uncheckedQuoteNote = "样本评论里没找到这句原话";

namespace {

std::string nfc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString normal = normalizer->normalize(source, status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  normal.toUTF8String(out);
  return out;
}

// One comment with its text in comparable form, kept for every quote.
struct ComparableComment {
  const CommentRecord* record;
  std::string videoId;
  std::string text;
};

std::vector<ComparableComment> comparableComments(const CommentsByVideo& all) {
  std::vector<ComparableComment> out;
  for (const auto& [videoId, comments] : all) {
    for (const CommentRecord& comment : comments) out.push_back({&comment, videoId, comparableText(comment.text)});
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

const ComparableComment* findIn(GraphemeMatcher& matcher, const std::vector<ComparableComment>& comments,
                                const std::string& quote, const std::string& onlyVideo, bool ownVideo) {
  for (const ComparableComment& comment : comments) {
    if (!onlyVideo.empty() && (comment.videoId == onlyVideo) != ownVideo) continue;
    if (matcher.holds(comment.text, quote)) return &comment;
  }
  return nullptr;
}

}  // namespace

std::string comparableText(std::string_view text) {
  const std::string normal = nfc(sanitizeUtf8(text));
  icu::UnicodeString folded;
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(normal);
  bool inSpace = false;
  for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
    const UChar32 c = source.char32At(i);
    if (isUnicodeWhiteSpace(static_cast<char32_t>(c))) {
      inSpace = true;
      continue;
    }
    if (inSpace && !folded.isEmpty()) folded.append(static_cast<UChar>(u' '));
    inSpace = false;
    folded.append(c);
  }
  std::string out;
  folded.toUTF8String(out);
  return out;
}

int QuoteCheckResult::found() const {
  int count = 0;
  for (const QuoteCheck& quote : quotes) count += quote.found ? 1 : 0;
  return count;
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

QuoteCheckResult checkQuotes(const std::vector<QuotePlace>& places, const CommentsByVideo& comments) {
  const std::vector<ComparableComment> stored = comparableComments(comments);
  GraphemeMatcher matcher;
  QuoteCheckResult result;
  for (const QuotePlace& place : places) {
    QuoteCheck check;
    check.text = place.text;
    check.where = place.where;
    const std::string quote = comparableText(place.text);
    const ComparableComment* match = nullptr;
    if (!quote.empty()) {
      match = findIn(matcher, stored, quote, place.videoId, true);
      if (!match && !place.videoId.empty()) match = findIn(matcher, stored, quote, place.videoId, false);
    }
    if (match) {
      check.found = true;
      check.commentId = match->record->id;
      check.videoId = match->videoId;
    }
    result.quotes.push_back(std::move(check));
  }
  return result;
}

QuoteCheckResult checkBriefQuotes(const ResearchSession& session) {
  return checkQuotes(quotePlaces(session.brief.angleItems, session.brief.obstacles, session.digests),
                     session.commentsByVideo);
}

std::string quoteCountText(const QuoteCheckResult& result) {
  return "原话核对：" + std::to_string(result.found()) + "/" + std::to_string(result.total()) + " 句在样本评论里";
}

Json toJson(const QuoteCheckResult& result) {
  Json quotes = Json::array();
  for (const QuoteCheck& check : result.quotes) {
    Json j = Json::object();
    j["text"] = check.text;
    j["found"] = check.found;
    if (check.commentId) j["commentId"] = *check.commentId;
    if (check.videoId) j["videoId"] = *check.videoId;
    j["where"] = check.where;
    if (!check.found) j["note"] = uncheckedQuoteNote;
    quotes.push_back(std::move(j));
  }
  Json j = Json::object();
  j["found"] = result.found();
  j["total"] = result.total();
  j["countText"] = quoteCountText(result);
  j["quotes"] = std::move(quotes);
  return j;
}

}  // namespace zindra
