#include "research/sample.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/errors.h"
#include "core/helpers.h"
#include "research/progress.h"

namespace zindra {

const char* const malayDroppedReason = "马来语无结果，已丢弃";

namespace {

bool raised(Signal signal) { return signal && signal->fired(); }

void markDropped(std::vector<WordPackTerm>& terms, const std::string& term) {
  for (auto& candidate : terms) {
    if (candidate.term == term && candidate.lang == "ms") {
      candidate.kept = false;
      candidate.droppedReason = malayDroppedReason;
      return;
    }
  }
}

// Videos by id in first-seen order; a repeat wins only with a strictly higher
// score and then takes over the earlier place.
class VideoMerge {
 public:
  void add(VideoRecord video) {
    auto found = index_.find(video.id);
    if (found == index_.end()) {
      index_.emplace(video.id, videos_.size());
      videos_.push_back(std::move(video));
    } else if (rankScore(video) > rankScore(videos_[found->second])) {
      videos_[found->second] = std::move(video);
    }
  }
  bool empty() const { return videos_.empty(); }
  std::vector<VideoRecord> strongest(int count) {
    std::stable_sort(videos_.begin(), videos_.end(),
                     [](const VideoRecord& a, const VideoRecord& b) { return rankScore(a) > rankScore(b); });
    if (count >= 0 && videos_.size() > static_cast<std::size_t>(count)) videos_.resize(count);
    return std::move(videos_);
  }

 private:
  std::vector<VideoRecord> videos_;
  std::unordered_map<std::string, std::size_t> index_;
};

double commentWeight(const CommentRecord& comment) {
  return (comment.isPinned ? 1000 : 0) + (comment.authorLiked ? 200 : 0) + comment.likeCount;
}

}  // namespace

SearchSampleResult searchSample(VideoSource& source, const WordPack& wordPack, const std::string& country,
                                int videoCount, Signal signal, const ProgressFn& onProgress, RunCoverage* coverage) {
  WordPack working = wordPack;
  VideoMerge merged;
  const std::string countryLabel = countryLabelOf(country);
  RunCoverage unrecorded;
  std::vector<TermCoverage>& termCoverage = (coverage ? *coverage : unrecorded).terms;
  const std::size_t firstEntry = termCoverage.size();
  for (const auto& term : wordPack.terms) {
    termCoverage.push_back({term.term, term.lang, term.kept ? "notSearched" : "off", {}, std::nullopt});
  }

  for (std::size_t index = 0; index < wordPack.terms.size(); ++index) {
    const WordPackTerm& term = wordPack.terms[index];
    if (!term.kept) continue;
    TermCoverage& reached = termCoverage[firstEntry + index];
    checkAborted(signal);
    reportProgress(onProgress, "search", "正在搜" + countryLabel + "视频：" + term.term);

    std::vector<VideoRecord> results;
    bool stop = false;
    bool dropped = false;
    try {
      auto month = source.searchVideos(term.term, country, searchResultCount, 30, signal);
      reached.windows.push_back({30, static_cast<double>(month.size())});
      auto week = source.searchVideos(term.term, country, searchResultCount, 7, signal);
      reached.windows.push_back({7, static_cast<double>(week.size())});
      results = std::move(week);
      results.insert(results.end(), std::make_move_iterator(month.begin()), std::make_move_iterator(month.end()));
    } catch (const std::exception& error) {
      if (isAbort(error)) {
        reached.outcome = "stopped";
        if (merged.empty()) throw;
        stop = true;
      } else {
        reached.error = userMessage(std::current_exception());
        if (term.lang != "ms") {
          reached.outcome = "failed";
          throw;
        }
        dropped = true;
      }
    }
    if (stop) break;
    if (dropped || (results.empty() && term.lang == "ms")) {
      reached.outcome = "dropped";
      markDropped(working.terms, term.term);
      continue;
    }
    reached.outcome = results.empty() ? "empty" : "found";
    for (auto& video : results) merged.add(std::move(video));
  }

  return SearchSampleResult{merged.strongest(videoCount), std::move(working)};
}

int commentTarget(int perVideo) {
  const int wanted = perVideo == 0 ? defaultCommentsPerVideo : perVideo;
  return std::clamp(wanted, minCommentTarget, maxCommentTarget);
}

CollectCommentsResult collectComments(VideoSource& source, const std::vector<VideoRecord>& videos, int perVideo,
                                      Signal signal, const ProgressFn& onProgress, RunCoverage* coverage) {
  const int target = commentTarget(perVideo);
  const int total = static_cast<int>(videos.size());
  CollectCommentsResult result;
  std::set<std::string> completed;

  for (int i = 0; i < total && !raised(signal); ++i) {
    const VideoRecord& video = videos[i];
    reportProgress(onProgress, "comments",
                   "正在拉第 " + std::to_string(i + 1) + "/" + std::to_string(total) + " 条视频的评论", i + 1, total);

    std::vector<CommentRecord> comments;
    std::set<std::string> seen;
    Cursor cursor = 0.0;
    int pages = 0;
    VideoCoverage reached{video.id, video.commentCount, 0, 0, 0, ""};
    try {
      while (true) {
        if (static_cast<int>(comments.size()) >= target) {
          reached.stopReason = "target";
        } else if (pages >= maxCommentPagesPerVideo) {
          reached.stopReason = "pageCap";
        } else if (raised(signal)) {
          reached.stopReason = "stopped";
        }
        if (!reached.stopReason.empty()) break;
        CommentPage page = source.fetchCommentsPage(video.id, cursor, commentPageSize, signal);
        ++reached.pages;
        for (auto& item : page.items) {
          if (seen.insert(item.id).second) comments.push_back(std::move(item));
        }
        if (!page.hasMore || page.items.empty()) {
          reached.stopReason = page.hasMore ? "emptyPage" : "noMore";
          break;
        }
        cursor = std::move(page.cursor);
        ++pages;
      }
    } catch (const std::exception& error) {
      reached.stopReason = isAbort(error) ? "stopped" : "error";
      if (!isAbort(error)) {
        reached.commentsPulled = static_cast<double>(comments.size());
        if (coverage) coverage->videos.push_back(reached);
        throw;
      }
    }
    reached.commentsPulled = static_cast<double>(comments.size());

    if (!comments.empty()) {
      // Sorting before the cut drops the weakest comments, not the last fetched.
      std::stable_sort(comments.begin(), comments.end(), [](const CommentRecord& a, const CommentRecord& b) {
        return commentWeight(a) > commentWeight(b);
      });
      if (comments.size() > static_cast<std::size_t>(target)) comments.resize(target);
      reached.commentsKept = static_cast<double>(comments.size());
      result.commentsByVideo.emplace_back(video.id, std::move(comments));
      result.completed.push_back(video.id);
      completed.insert(video.id);
    }
    if (coverage) coverage->videos.push_back(reached);
  }

  for (const auto& video : videos) {
    if (!completed.count(video.id)) result.pending.push_back(video.id);
  }
  if (coverage) coverage->pendingVideos = result.pending;
  return result;
}

}  // namespace zindra
