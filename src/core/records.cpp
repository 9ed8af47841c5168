#include "core/records.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace zindra {

const char* const sortRuleText =
    "近 7/28 天相关视频中，按本次数据源能提供的播放/点赞等互动字段从高到低取前 10 条。这是本次样本排序，不是官方全网 "
    "Top 10。";

const std::vector<CommentRecord>* commentsOf(const CommentsByVideo& all, const std::string& videoId) {
  for (const auto& [id, comments] : all) {
    if (id == videoId) return &comments;
  }
  return nullptr;
}

std::size_t totalComments(const CommentsByVideo& all) {
  std::size_t total = 0;
  for (const auto& entry : all) total += entry.second.size();
  return total;
}

namespace {

using Known = std::initializer_list<std::string_view>;

Json unknownMembers(const Json& j, Known known) {
  Json extra = Json::object();
  if (!j.is_object()) return extra;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::find(known.begin(), known.end(), std::string_view(it.key())) == known.end()) extra[it.key()] = it.value();
  }
  return extra;
}

Json& appendExtra(Json& j, const Json& extra) {
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (!j.contains(it.key())) j[it.key()] = it.value();
  }
  return j;
}

std::string text(const Json& j, const char* key) { return textOr(j, key); }
double number(const Json& j, const char* key) { return numberOr(j, key, 0); }
bool flag(const Json& j, const char* key) {
  const Json& v = memberOrNull(j, key);
  return v.is_boolean() && v.get<bool>();
}
std::optional<std::string> optionalText(const Json& j, const char* key) {
  const Json& v = memberOrNull(j, key);
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}
// A member kept exactly as it was written; null reads as absent.
std::optional<Json> optionalObject(const Json& j, const char* key) {
  const Json& v = memberOrNull(j, key);
  if (v.is_null()) return std::nullopt;
  return v;
}
std::optional<double> optionalNumber(const Json& j, const char* key) {
  const Json& v = memberOrNull(j, key);
  if (v.is_number()) return v.get<double>();
  return std::nullopt;
}
std::vector<std::string> texts(const Json& j, const char* key) {
  std::vector<std::string> out;
  const Json& v = memberOrNull(j, key);
  if (!v.is_array()) return out;
  for (const auto& item : v) out.push_back(looseText(item));
  return out;
}
template <typename T, typename F>
std::vector<T> list(const Json& j, const char* key, F read) {
  std::vector<T> out;
  const Json& v = memberOrNull(j, key);
  if (!v.is_array()) return out;
  out.reserve(v.size());
  for (const auto& item : v) out.push_back(read(item));
  return out;
}
template <typename T>
Json listJson(const std::vector<T>& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(toJson(item));
  return out;
}

}  // namespace

Json toJson(const VideoRecord& v) {
  Json j = Json::object();
  j["id"] = v.id;
  j["title"] = v.title;
  j["caption"] = v.caption;
  j["author"] = v.author;
  if (v.authorId) j["authorId"] = *v.authorId;
  j["playCount"] = jsNumber(v.playCount);
  j["likeCount"] = jsNumber(v.likeCount);
  j["commentCount"] = jsNumber(v.commentCount);
  if (v.shareCount) j["shareCount"] = jsNumber(*v.shareCount);
  j["createTime"] = jsNumber(v.createTime);
  if (v.url) j["url"] = *v.url;
  j["matchedKeyword"] = v.matchedKeyword;
  return appendExtra(j, v.extra);
}

VideoRecord videoFromJson(const Json& j) {
  VideoRecord v;
  v.id = text(j, "id");
  v.title = text(j, "title");
  v.caption = text(j, "caption");
  v.author = text(j, "author");
  v.authorId = optionalText(j, "authorId");
  v.playCount = number(j, "playCount");
  v.likeCount = number(j, "likeCount");
  v.commentCount = number(j, "commentCount");
  v.shareCount = optionalNumber(j, "shareCount");
  v.createTime = number(j, "createTime");
  v.url = optionalText(j, "url");
  v.matchedKeyword = text(j, "matchedKeyword");
  v.extra = unknownMembers(j, {"id", "title", "caption", "author", "authorId", "playCount", "likeCount",
                               "commentCount", "shareCount", "createTime", "url", "matchedKeyword"});
  return v;
}

Json toJson(const CommentRecord& c) {
  Json j = Json::object();
  j["id"] = c.id;
  j["videoId"] = c.videoId;
  j["text"] = c.text;
  j["likeCount"] = jsNumber(c.likeCount);
  j["isPinned"] = c.isPinned;
  j["authorLiked"] = c.authorLiked;
  return appendExtra(j, c.extra);
}

CommentRecord commentFromJson(const Json& j) {
  CommentRecord c;
  c.id = text(j, "id");
  c.videoId = text(j, "videoId");
  c.text = text(j, "text");
  c.likeCount = number(j, "likeCount");
  c.isPinned = flag(j, "isPinned");
  c.authorLiked = flag(j, "authorLiked");
  c.extra = unknownMembers(j, {"id", "videoId", "text", "likeCount", "isPinned", "authorLiked"});
  return c;
}

Json toJson(const WordPackTerm& t) {
  Json j = Json::object();
  j["term"] = t.term;
  j["lang"] = t.lang;
  j["kept"] = t.kept;
  if (t.droppedReason) j["droppedReason"] = *t.droppedReason;
  return appendExtra(j, t.extra);
}

WordPackTerm wordPackTermFromJson(const Json& j) {
  WordPackTerm t;
  t.term = text(j, "term");
  t.lang = text(j, "lang");
  t.kept = flag(j, "kept");
  t.droppedReason = optionalText(j, "droppedReason");
  t.extra = unknownMembers(j, {"term", "lang", "kept", "droppedReason"});
  return t;
}

Json toJson(const WordPack& p) {
  Json j = Json::object();
  j["input"] = p.input;
  j["country"] = p.country;
  j["terms"] = listJson(p.terms);
  return appendExtra(j, p.extra);
}

WordPack wordPackFromJson(const Json& j) {
  WordPack p;
  p.input = text(j, "input");
  p.country = text(j, "country");
  p.terms = list<WordPackTerm>(j, "terms", wordPackTermFromJson);
  p.extra = unknownMembers(j, {"input", "country", "terms"});
  return p;
}

Json toJson(const CommentTheme& t) {
  Json j = Json::object();
  j["theme"] = t.theme;
  j["count"] = jsNumber(t.count);
  j["quote"] = t.quote;
  return appendExtra(j, t.extra);
}

CommentTheme commentThemeFromJson(const Json& j) {
  CommentTheme t;
  t.theme = text(j, "theme");
  t.count = number(j, "count");
  t.quote = text(j, "quote");
  t.extra = unknownMembers(j, {"theme", "count", "quote"});
  return t;
}

Json toJson(const CommentDigest& d) {
  Json j = Json::object();
  j["videoId"] = d.videoId;
  j["captionLanguage"] = d.captionLanguage;
  j["hook"] = d.hook;
  j["commentThemes"] = listJson(d.commentThemes);
  j["obstacles"] = d.obstacles;
  return appendExtra(j, d.extra);
}

CommentDigest digestFromJson(const Json& j) {
  CommentDigest d;
  d.videoId = text(j, "videoId");
  d.captionLanguage = text(j, "captionLanguage");
  d.hook = text(j, "hook");
  d.commentThemes = list<CommentTheme>(j, "commentThemes", commentThemeFromJson);
  d.obstacles = texts(j, "obstacles");
  d.extra = unknownMembers(j, {"videoId", "captionLanguage", "hook", "commentThemes", "obstacles"});
  return d;
}

Json toJson(const ObstacleItem& o) {
  Json j = Json::object();
  j["theme"] = o.theme;
  j["videoHits"] = jsNumber(o.videoHits);
  j["videoTotal"] = jsNumber(o.videoTotal);
  j["commentCount"] = jsNumber(o.commentCount);
  j["quote"] = o.quote;
  j["kind"] = o.kind;
  return appendExtra(j, o.extra);
}

ObstacleItem obstacleFromJson(const Json& j) {
  ObstacleItem o;
  o.theme = text(j, "theme");
  o.videoHits = number(j, "videoHits");
  o.videoTotal = number(j, "videoTotal");
  o.commentCount = number(j, "commentCount");
  o.quote = text(j, "quote");
  o.kind = text(j, "kind");
  o.extra = unknownMembers(j, {"theme", "videoHits", "videoTotal", "commentCount", "quote", "kind"});
  return o;
}

Json toJson(const AngleItem& a) {
  Json j = Json::object();
  j["title"] = a.title;
  j["do"] = a.doText;
  j["evidence"] = a.evidence;
  j["quote"] = a.quote;
  return appendExtra(j, a.extra);
}

AngleItem angleFromJson(const Json& j) {
  AngleItem a;
  a.title = text(j, "title");
  a.doText = text(j, "do");
  a.evidence = text(j, "evidence");
  a.quote = text(j, "quote");
  a.extra = unknownMembers(j, {"title", "do", "evidence", "quote"});
  return a;
}

Json toJson(const Brief& b) {
  Json j = Json::object();
  j["incomplete"] = b.incomplete;
  j["gaps"] = b.gaps;
  j["heat"] = b.heat;
  j["whyHit"] = b.whyHit;
  j["commentCross"] = b.commentCross;
  j["angles"] = b.angles;
  j["markdown"] = b.markdown;
  j["sortRule"] = b.sortRule;
  bool all = b.hasStructuredMembers;
  if (all || !b.verdict.empty()) j["verdict"] = b.verdict;
  if (all || !b.heatHeadline.empty()) j["heatHeadline"] = b.heatHeadline;
  if (all || !b.whyHitHeadline.empty()) j["whyHitHeadline"] = b.whyHitHeadline;
  if (all || !b.whyHitPoints.empty()) j["whyHitPoints"] = b.whyHitPoints;
  if (all || !b.obstacles.empty()) j["obstacles"] = listJson(b.obstacles);
  if (all || !b.angleItems.empty()) j["angleItems"] = listJson(b.angleItems);
  return appendExtra(j, b.extra);
}

Brief briefFromJson(const Json& j) {
  Brief b;
  b.incomplete = flag(j, "incomplete");
  b.gaps = texts(j, "gaps");
  b.heat = text(j, "heat");
  b.whyHit = text(j, "whyHit");
  b.commentCross = text(j, "commentCross");
  b.angles = text(j, "angles");
  b.markdown = text(j, "markdown");
  b.sortRule = text(j, "sortRule");
  b.verdict = text(j, "verdict");
  b.heatHeadline = text(j, "heatHeadline");
  b.whyHitHeadline = text(j, "whyHitHeadline");
  b.whyHitPoints = texts(j, "whyHitPoints");
  b.obstacles = list<ObstacleItem>(j, "obstacles", obstacleFromJson);
  b.angleItems = list<AngleItem>(j, "angleItems", angleFromJson);
  b.hasStructuredMembers = false;
  for (const char* key : {"verdict", "heatHeadline", "whyHitHeadline", "whyHitPoints", "obstacles", "angleItems"}) {
    if (j.is_object() && j.contains(key)) b.hasStructuredMembers = true;
  }
  b.extra = unknownMembers(j, {"incomplete", "gaps", "heat", "whyHit", "commentCross", "angles", "markdown",
                               "sortRule", "verdict", "heatHeadline", "whyHitHeadline", "whyHitPoints", "obstacles",
                               "angleItems"});
  return b;
}

Json toJson(const SessionMessage& m) {
  Json j = Json::object();
  j["role"] = m.role;
  j["content"] = m.content;
  return appendExtra(j, m.extra);
}

SessionMessage messageFromJson(const Json& j) {
  SessionMessage m;
  m.role = text(j, "role");
  m.content = text(j, "content");
  m.extra = unknownMembers(j, {"role", "content"});
  return m;
}

Json toJson(const CommentsByVideo& all) {
  Json j = Json::object();
  for (const auto& [videoId, comments] : all) j[videoId] = listJson(comments);
  return j;
}

CommentsByVideo commentsByVideoFromJson(const Json& j) {
  CommentsByVideo all;
  if (!j.is_object()) return all;
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::vector<CommentRecord> comments;
    if (it->is_array()) {
      comments.reserve(it->size());
      for (const auto& item : *it) comments.push_back(commentFromJson(item));
    }
    all.emplace_back(it.key(), std::move(comments));
  }
  return all;
}

Json toJson(const ResearchSession& s) {
  Json j = Json::object();
  j["id"] = s.id;
  j["country"] = s.country;
  j["keyword"] = s.keyword;
  j["wordPack"] = toJson(s.wordPack);
  j["videos"] = listJson(s.videos);
  j["commentsByVideo"] = toJson(s.commentsByVideo);
  j["digests"] = listJson(s.digests);
  j["brief"] = toJson(s.brief);
  j["messages"] = listJson(s.messages);
  if (s.dataMode) j["dataMode"] = *s.dataMode;
  if (s.sourceId) j["sourceId"] = *s.sourceId;
  if (s.quoteCheck) j["quoteCheck"] = *s.quoteCheck;
  if (s.coverage) j["coverage"] = *s.coverage;
  if (s.runCost) j["runCost"] = *s.runCost;
  return appendExtra(j, s.extra);
}

ResearchSession sessionFromJson(const Json& j) {
  ResearchSession s;
  s.id = text(j, "id");
  s.country = text(j, "country");
  s.keyword = text(j, "keyword");
  s.wordPack = wordPackFromJson(memberOrNull(j, "wordPack"));
  s.videos = list<VideoRecord>(j, "videos", videoFromJson);
  s.commentsByVideo = commentsByVideoFromJson(memberOrNull(j, "commentsByVideo"));
  s.digests = list<CommentDigest>(j, "digests", digestFromJson);
  s.brief = briefFromJson(memberOrNull(j, "brief"));
  s.messages = list<SessionMessage>(j, "messages", messageFromJson);
  s.dataMode = optionalText(j, "dataMode");
  s.sourceId = optionalText(j, "sourceId");
  s.quoteCheck = optionalObject(j, "quoteCheck");
  s.coverage = optionalObject(j, "coverage");
  s.runCost = optionalObject(j, "runCost");
  s.extra = unknownMembers(j, {"id", "country", "keyword", "wordPack", "videos", "commentsByVideo", "digests",
                               "brief", "messages", "dataMode", "sourceId", "quoteCheck", "coverage", "runCost"});
  return s;
}

Json toJson(const ProgressEvent& e) {
  Json j = Json::object();
  j["phase"] = e.phase;
  j["message"] = e.message;
  if (e.current) j["current"] = *e.current;
  if (e.total) j["total"] = *e.total;
  return j;
}

}  // namespace zindra
