#include "core/records.h"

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

Json toJson(const VideoRecord& v) { return writeFields(v); }
Json toJson(const CommentRecord& c) { return writeFields(c); }
Json toJson(const WordPackTerm& t) { return writeFields(t); }
Json toJson(const WordPack& p) { return writeFields(p); }
Json toJson(const CommentTheme& t) { return writeFields(t); }
Json toJson(const CommentDigest& d) { return writeFields(d); }
Json toJson(const ObstacleItem& o) { return writeFields(o); }
Json toJson(const AngleItem& a) { return writeFields(a); }
Json toJson(const Brief& b) { return writeFields(b); }
Json toJson(const SessionMessage& m) { return writeFields(m); }
Json toJson(const ResearchSession& s) { return writeFields(s); }
Json toJson(const ProgressEvent& e) { return writeFields(e); }

WordPack wordPackFromJson(const Json& j) { return readFields<WordPack>(j); }
namespace {

// A stored session may come from anywhere (an older version, an edited
// file, a server's or a model's numbers kept as they came): a count no real
// sample can have reads as missing, never as a figure to show or add up.
void dropImpossibleCounts(ResearchSession& session) {
  for (VideoRecord& video : session.videos) {
    keepPlausible(video.playCount);
    keepPlausible(video.likeCount);
    keepPlausible(video.commentCount);
    keepPlausible(video.shareCount);
  }
  for (auto& [videoId, comments] : session.commentsByVideo) {
    for (CommentRecord& comment : comments) keepPlausible(comment.likeCount);
  }
  for (CommentDigest& digest : session.digests) {
    for (CommentTheme& theme : digest.commentThemes) keepPlausible(theme.count);
  }
  for (ObstacleItem& item : session.brief.obstacles) {
    keepPlausible(item.videoHits);
    keepPlausible(item.videoTotal);
    keepPlausible(item.commentCount);
  }
}

}  // namespace

ResearchSession sessionFromJson(const Json& j) {
  ResearchSession session = readFields<ResearchSession>(j);
  dropImpossibleCounts(session);
  return session;
}

}  // namespace zindra
