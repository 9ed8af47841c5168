#pragma once
// The research records every part of the product passes around. Each record
// serialises with its members in the documented order, leaves absent
// optionals out, and keeps members it does not know (`extra`) so that a
// stored session read back and written again is unchanged.
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json.h"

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
};

struct CommentRecord {
  std::string id;
  std::string videoId;
  std::string text;
  double likeCount = 0;
  bool isPinned = false;
  bool authorLiked = false;
  Json extra = Json::object();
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
};

struct WordPack {
  std::string input;
  std::string country;
  std::vector<WordPackTerm> terms;
  Json extra = Json::object();
};

struct CommentTheme {
  std::string theme;
  double count = 1;
  std::string quote;
  Json extra = Json::object();
};

struct CommentDigest {
  std::string videoId;
  std::string captionLanguage;
  std::string hook;
  std::vector<CommentTheme> commentThemes;
  std::vector<std::string> obstacles;
  Json extra = Json::object();
};

struct ObstacleItem {
  std::string theme;
  double videoHits = 0;
  double videoTotal = 0;
  double commentCount = 0;
  std::string quote;
  std::string kind = "buy";  // "buy" or "content"
  Json extra = Json::object();
};

struct AngleItem {
  std::string title;
  std::string doText;  // the member "do"
  std::string evidence;
  std::string quote;
  Json extra = Json::object();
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
};

struct SessionMessage {
  std::string role;  // "assistant" or "user"
  std::string content;
  Json extra = Json::object();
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
  // before it was kept. Stored as written so a session reads back unchanged.
  std::optional<Json> quoteCheck;  // the brief's quotes looked up in the comments
  std::optional<Json> coverage;    // what the search and comment steps reached
  std::optional<Json> runCost;     // calls, tokens, time and price, with the estimate
  Json extra = Json::object();
};

struct ProgressEvent {
  std::string phase;  // expand, search, comments, digest, brief, followup
  std::string message;
  std::optional<int> current;
  std::optional<int> total;
};

using ProgressFn = std::function<void(const ProgressEvent&)>;

// JSON conversion. Readers are lenient: a member of the wrong type reads as
// its default.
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
Json toJson(const CommentsByVideo& all);

VideoRecord videoFromJson(const Json& j);
CommentRecord commentFromJson(const Json& j);
WordPackTerm wordPackTermFromJson(const Json& j);
WordPack wordPackFromJson(const Json& j);
CommentTheme commentThemeFromJson(const Json& j);
CommentDigest digestFromJson(const Json& j);
ObstacleItem obstacleFromJson(const Json& j);
AngleItem angleFromJson(const Json& j);
Brief briefFromJson(const Json& j);
SessionMessage messageFromJson(const Json& j);
ResearchSession sessionFromJson(const Json& j);
CommentsByVideo commentsByVideoFromJson(const Json& j);

}  // namespace zindra
