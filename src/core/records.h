#pragma once
// The research records every part of the product passes around. Each record
// lists its JSON members once, in `fields`, in the documented order; from it
// the record is written (absent optionals left out) and read, and the members
// it does not know are kept (`extra`) so that a stored session read back and
// written again is unchanged.
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/evidence_records.h"
#include "core/json.h"
#include "core/json_fields.h"

namespace zindra {

inline constexpr int defaultVideoCount = 10;
inline constexpr int defaultCommentsPerVideo = 300;
inline constexpr int commentPageSize = 30;
extern const char* const sortRuleText;

struct VideoRecord {
  std::string id;
  std::string title;
  std::string caption;
  std::string author;
  std::optional<std::string> authorId;
  double playCount = 0;
  double likeCount = 0;
  double commentCount = 0;
  std::optional<double> shareCount;
  double createTime = 0;
  std::optional<std::string> url;
  std::string matchedKeyword;
  Json extra = Json::object();

  static constexpr std::tuple fields{
      Field{"id", &VideoRecord::id},
      Field{"title", &VideoRecord::title},
      Field{"caption", &VideoRecord::caption},
      Field{"author", &VideoRecord::author},
      Field{"authorId", &VideoRecord::authorId},
      Field{"playCount", &VideoRecord::playCount},
      Field{"likeCount", &VideoRecord::likeCount},
      Field{"commentCount", &VideoRecord::commentCount},
      Field{"shareCount", &VideoRecord::shareCount},
      Field{"createTime", &VideoRecord::createTime},
      Field{"url", &VideoRecord::url},
      Field{"matchedKeyword", &VideoRecord::matchedKeyword},
  };
};

struct CommentRecord {
  std::string id;
  std::string videoId;
  std::string text;
  double likeCount = 0;
  bool isPinned = false;
  bool authorLiked = false;
  Json extra = Json::object();

  static constexpr std::tuple fields{
      Field{"id", &CommentRecord::id},
      Field{"videoId", &CommentRecord::videoId},
      Field{"text", &CommentRecord::text},
      Field{"likeCount", &CommentRecord::likeCount},
      Field{"isPinned", &CommentRecord::isPinned},
      Field{"authorLiked", &CommentRecord::authorLiked},
  };
};

// A page cursor: a number, a text, or absent.
using Cursor = std::variant<std::monostate, double, std::string>;

struct CommentPage {
  std::vector<CommentRecord> items;
  Cursor cursor;
  bool hasMore = false;
};

struct WordPackTerm {
  std::string term;
  std::string lang;  // "zh", "en" or "ms"
  bool kept = true;
  std::optional<std::string> droppedReason;
  Json extra = Json::object();

  static constexpr std::tuple fields{
      Field{"term", &WordPackTerm::term},
      Field{"lang", &WordPackTerm::lang},
      Field{"kept", &WordPackTerm::kept},  // absent reads as false
      Field{"droppedReason", &WordPackTerm::droppedReason},
  };
};

struct WordPack {
  std::string input;
  std::string country;
  std::vector<WordPackTerm> terms;
  Json extra = Json::object();

  static constexpr std::tuple fields{
      Field{"input", &WordPack::input},
      Field{"country", &WordPack::country},
      Field{"terms", &WordPack::terms},
  };
};

struct CommentTheme {
  std::string theme;
  double count = 1;
  std::string quote;
  Json extra = Json::object();

  static constexpr std::tuple fields{
      Field{"theme", &CommentTheme::theme},
      Field{"count", &CommentTheme::count},
      Field{"quote", &CommentTheme::quote},
  };
};

struct CommentDigest {
  std::string videoId;
  std::string captionLanguage;
  std::string hook;
  std::vector<CommentTheme> commentThemes;
  std::vector<std::string> obstacles;
  Json extra = Json::object();

  static constexpr std::tuple fields{
      Field{"videoId", &CommentDigest::videoId},
      Field{"captionLanguage", &CommentDigest::captionLanguage},
      Field{"hook", &CommentDigest::hook},
      Field{"commentThemes", &CommentDigest::commentThemes},
      Field{"obstacles", &CommentDigest::obstacles},
  };
};

struct ObstacleItem {
  std::string theme;
  double videoHits = 0;
  double videoTotal = 0;
  double commentCount = 0;
  std::string quote;
  std::string kind = "buy";  // "buy" or "content"
  Json extra = Json::object();

  static constexpr std::tuple fields{
      Field{"theme", &ObstacleItem::theme},
      Field{"videoHits", &ObstacleItem::videoHits},
      Field{"videoTotal", &ObstacleItem::videoTotal},
      Field{"commentCount", &ObstacleItem::commentCount},
      Field{"quote", &ObstacleItem::quote},
      Field{"kind", &ObstacleItem::kind},  // absent reads as empty
  };
};

struct AngleItem {
  std::string title;
  std::string doText;  // the member "do"
  std::string evidence;
  std::string quote;
  Json extra = Json::object();

  static constexpr std::tuple fields{
      Field{"title", &AngleItem::title},
      Field{"do", &AngleItem::doText},
      Field{"evidence", &AngleItem::evidence},
      Field{"quote", &AngleItem::quote},
  };
};

struct Brief {
  bool incomplete = false;
  std::vector<std::string> gaps;
  std::string heat;
  std::string whyHit;
  std::string commentCross;
  std::string angles;
  std::string markdown;
  std::string sortRule;
  std::string verdict;
  std::string heatHeadline;
  std::string whyHitHeadline;
  std::vector<std::string> whyHitPoints;
  std::vector<ObstacleItem> obstacles;
  std::vector<AngleItem> angleItems;
  // Briefs stored by earlier versions stop after `sortRule`; such a brief is
  // written back without the later members unless they were filled in.
  bool hasStructuredMembers = true;
  Json extra = Json::object();

  static constexpr std::tuple fields{
      Field{"incomplete", &Brief::incomplete},
      Field{"gaps", &Brief::gaps},
      Field{"heat", &Brief::heat},
      Field{"whyHit", &Brief::whyHit},
      Field{"commentCross", &Brief::commentCross},
      Field{"angles", &Brief::angles},
      Field{"markdown", &Brief::markdown},
      Field{"sortRule", &Brief::sortRule},
      Field{"verdict", &Brief::verdict, &Brief::hasStructuredMembers},
      Field{"heatHeadline", &Brief::heatHeadline, &Brief::hasStructuredMembers},
      Field{"whyHitHeadline", &Brief::whyHitHeadline, &Brief::hasStructuredMembers},
      Field{"whyHitPoints", &Brief::whyHitPoints, &Brief::hasStructuredMembers},
      Field{"obstacles", &Brief::obstacles, &Brief::hasStructuredMembers},
      Field{"angleItems", &Brief::angleItems, &Brief::hasStructuredMembers},
  };
};

struct SessionMessage {
  std::string role;  // "assistant" or "user"
  std::string content;
  Json extra = Json::object();

  static constexpr std::tuple fields{
      Field{"role", &SessionMessage::role},
      Field{"content", &SessionMessage::content},
  };
};

// Video id -> that video's kept comments, best first, in sample order.
using CommentsByVideo = std::vector<std::pair<std::string, std::vector<CommentRecord>>>;
const std::vector<CommentRecord>* commentsOf(const CommentsByVideo& all, const std::string& videoId);
std::size_t totalComments(const CommentsByVideo& all);

struct ResearchSession {
  std::string id;
  std::string country;
  std::string keyword;
  WordPack wordPack;
  std::vector<VideoRecord> videos;
  CommentsByVideo commentsByVideo;
  std::vector<CommentDigest> digests;
  Brief brief;
  std::vector<SessionMessage> messages;
  std::optional<std::string> dataMode;  // "demo" or "live"; absent in old sessions
  std::optional<std::string> sourceId;
  // The evidence a run leaves beside its brief; absent in sessions from
  // before it was kept. Written back as it was stored (see
  // core/evidence_records.h), so a session reads back unchanged.
  std::optional<QuoteCheckResult> quoteCheck;    // the brief's quotes looked up in the comments
  std::optional<NumberCheckResult> numberCheck;  // the brief's figures held against the sample
  std::optional<RunCoverage> coverage;           // what the search and comment steps reached
  std::optional<RunCost> runCost;                // calls, tokens, time and price, with the estimate
  Json extra = Json::object();

  static constexpr std::tuple fields{
      Field{"id", &ResearchSession::id},
      Field{"country", &ResearchSession::country},
      Field{"keyword", &ResearchSession::keyword},
      Field{"wordPack", &ResearchSession::wordPack},
      Field{"videos", &ResearchSession::videos},
      Field{"commentsByVideo", &ResearchSession::commentsByVideo},
      Field{"digests", &ResearchSession::digests},
      Field{"brief", &ResearchSession::brief},
      Field{"messages", &ResearchSession::messages},
      Field{"dataMode", &ResearchSession::dataMode},
      Field{"sourceId", &ResearchSession::sourceId},
      Field{"quoteCheck", &ResearchSession::quoteCheck},
      Field{"numberCheck", &ResearchSession::numberCheck},
      Field{"coverage", &ResearchSession::coverage},
      Field{"runCost", &ResearchSession::runCost},
  };
};

struct ProgressEvent {
  std::string phase;  // expand, search, comments, digest, brief, followup
  std::string message;
  std::optional<int> current;
  std::optional<int> total;

  static constexpr std::tuple fields{
      Field{"phase", &ProgressEvent::phase},
      Field{"message", &ProgressEvent::message},
      Field{"current", &ProgressEvent::current},
      Field{"total", &ProgressEvent::total},
  };
};

using ProgressFn = std::function<void(const ProgressEvent&)>;

// JSON conversion through each record's `fields` (see core/json_fields.h).
// Readers are lenient: a member of the wrong type reads as its default.
Json toJson(const VideoRecord& v);
Json toJson(const CommentRecord& c);
Json toJson(const WordPackTerm& t);
Json toJson(const WordPack& p);
Json toJson(const CommentTheme& t);
Json toJson(const CommentDigest& d);
Json toJson(const ObstacleItem& o);
Json toJson(const AngleItem& a);
Json toJson(const Brief& b);
Json toJson(const SessionMessage& m);
Json toJson(const ResearchSession& s);
Json toJson(const ProgressEvent& e);

WordPack wordPackFromJson(const Json& j);
// Counts no sample can have (see isPlausibleCount) read as missing.
ResearchSession sessionFromJson(const Json& j);

}  // namespace zindra
