#pragma once
// Looks every quote a brief or a report shows up in the session's own stored
// comments, so a line the model made up is never passed off as a commenter's.
#include <string>
#include <string_view>
#include <vector>

#include "core/evidence_records.h"
#include "core/records.h"

namespace zindra {

extern const char* const uncheckedQuoteNote;  // "样本评论里没找到这句原话"

// The form quotes and comments are compared in: NFC, runs of white space
// folded to one space, trimmed. Case and emoji stay as they are.
std::string comparableText(std::string_view text);

struct QuotePlace {
  std::string text;
  std::string where;  // "angles/0", "obstacles/1", "contentWants/0", "digests/2/commentThemes/0"
  std::string videoId;  // the video a digest's quote belongs to; empty for brief-wide items
};

// The quotes of the angles, of the obstacle items (numbered apart as
// obstacles and content wishes, the way the report splits them) and of the
// digests' themes. Empty quotes are not quotes.
std::vector<QuotePlace> quotePlaces(const std::vector<AngleItem>& angles, const std::vector<ObstacleItem>& obstacleItems,
                                    const std::vector<CommentDigest>& digests);

// Raise with any change to how a quote is found: verdicts another matcher
// made are then looked up again.
inline constexpr int quoteMatcher = 1;

// A quote is found when it equals a stored comment's text or is a contiguous
// part of one made of whole characters as the reader sees them (grapheme
// clusters); its own video's comments are searched first. A verdict
// `earlier` holds for the same place and text, made by this matcher, is
// taken as it is: a session's comments never change once its run is over,
// and bringing every comment to comparable form is most of a check.
QuoteCheckResult checkQuotes(const std::vector<QuotePlace>& places, const CommentsByVideo& comments,
                             const QuoteCheckResult* earlier = nullptr);

// The check of what the brief shows: its angles, its obstacles, the digests.
QuoteCheckResult checkBriefQuotes(const ResearchSession& session);

// The checks with their counts and count line; a quote not found carries
// the note that says so.
QuoteCheckResult quoteCheckOf(std::vector<QuoteCheck> quotes);

// "原话核对：{found}/{total} 句在样本评论里".
std::string quoteCountText(const QuoteCheckResult& result);

}  // namespace zindra
