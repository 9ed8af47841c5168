#include "research/sample.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <set>
#include <unordered_map>

#include "core/errors.h"
#include "core/helpers.h"
#include "research/parallel_calls.h"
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

// One search of one term in one window, as it came back.
struct WindowSearch {
  std::size_t termIndex = 0;
  int days = 30;
  bool started = false;
  bool stopped = false;  // the stop came out of the call
  std::vector<VideoRecord> videos{};
  std::exception_ptr failure{};  // a failure other than the stop
};

}  // namespace

SearchSampleResult searchSample(VideoSource& source, const WordPack& wordPack, const std::string& country,
                                int videoCount, Signal signal, const ProgressFn& onProgress, RunCoverage* coverage,
                                const PeerLimit* limit) {
  WordPack working = wordPack;
  const std::string countryLabel = countryLabelOf(country);
  RunCoverage unrecorded;
  std::vector<TermCoverage>& termCoverage = (coverage ? *coverage : unrecorded).terms;
  const std::size_t firstEntry = termCoverage.size();
  for (const auto& term : wordPack.terms) {
    termCoverage.push_back({term.term, term.lang, term.kept ? "notSearched" : "off", {}, std::nullopt});
  }
  checkAborted(signal);

  // Each kept term in the 30-day window, then the 7-day one.
  std::vector<WindowSearch> searches;
  for (std::size_t index = 0; index < wordPack.terms.size(); ++index) {
    if (!wordPack.terms[index].kept) continue;
    searches.push_back({.termIndex = index, .days = 30});
    searches.push_back({.termIndex = index, .days = 7});
  }
  ProgressChannel progress(onProgress);
  const PeerLimit oneAtATime(1);
  ParallelCalls calls(limit ? *limit : oneAtATime, signal);
  calls.run(static_cast<int>(searches.size()), [&](int position, Signal callSignal) {
    WindowSearch& search = searches[position];
    const WordPackTerm& term = wordPack.terms[search.termIndex];
    search.started = true;
    try {
      if (search.days == 30) progress.report("search", "正在搜" + countryLabel + "视频：" + term.term);
      search.videos = source.searchVideos(term.term, country, searchResultCount, search.days, callSignal);
    } catch (const std::exception& error) {
      if (isAbort(error)) {
        search.stopped = true;
        return;
      }
      search.failure = std::current_exception();
      // A Malay term that fails is only dropped; any other fails the search.
      if (term.lang != "ms") calls.stopAfter(position);
    }
  });

  // The terms in pack order, each from its two windows, as one search after
  // the other would have met them.
  VideoMerge merged;
  bool cutShort = false;        // a term the stop left unfinished
  bool stoppedInACall = false;  // one of them was under way when it came
  for (std::size_t at = 0; at < searches.size(); at += 2) {
    WindowSearch& month = searches[at];
    WindowSearch& week = searches[at + 1];
    const WordPackTerm& term = wordPack.terms[month.termIndex];
    TermCoverage& reached = termCoverage[firstEntry + month.termIndex];
    if (!month.started) {
      cutShort = true;
      break;
    }
    const bool monthDone = !month.failure && !month.stopped;
    if (monthDone) reached.windows.push_back({30, static_cast<double>(month.videos.size())});
    const WindowSearch* failed = month.failure ? &month : monthDone && week.failure ? &week : nullptr;
    if (failed) {
      reached.error = userMessage(failed->failure);
      if (term.lang != "ms") {
        reached.outcome = "failed";
        std::rethrow_exception(failed->failure);
      }
      reached.outcome = "dropped";
      markDropped(working.terms, term.term);
      continue;
    }
    if (!monthDone || week.stopped || !week.started) {
      reached.outcome = "stopped";
      cutShort = stoppedInACall = true;
      continue;
    }
    reached.windows.push_back({7, static_cast<double>(week.videos.size())});
    if (week.videos.empty() && month.videos.empty()) {
      reached.outcome = term.lang == "ms" ? "dropped" : "empty";
      if (term.lang == "ms") markDropped(working.terms, term.term);
      continue;
    }
    reached.outcome = "found";
    for (auto& video : week.videos) merged.add(std::move(video));
    for (auto& video : month.videos) merged.add(std::move(video));
  }
  // A stop that caught a term under way hands back what the terms searched
  // whole had found; one noticed before a term, or with nothing found, ends
  // the search without a sample.
  if (cutShort && (!stoppedInACall || merged.empty())) throw AbortError();

  return SearchSampleResult{merged.strongest(videoCount), std::move(working)};
}

int commentTarget(int perVideo) {
  const int wanted = perVideo == 0 ? defaultCommentsPerVideo : perVideo;
  return std::clamp(wanted, minCommentTarget, maxCommentTarget);
}

namespace {

// One video's paging, as it came back.
struct VideoPaging {
  bool started = false;
  std::vector<CommentRecord> comments{};  // best first, cut to the target
  VideoCoverage reached{};
  std::exception_ptr failure{};  // a failure other than the stop
};

// Pages through one video's comments in cursor order. A stop keeps what
// was collected; any other failure is kept for the caller.
void pageVideo(VideoSource& source, const VideoRecord& video, int target, Signal signal, VideoPaging& paging) {
  std::vector<CommentRecord>& comments = paging.comments;
  VideoCoverage& reached = paging.reached;
  reached = VideoCoverage{video.id, video.commentCount, 0, 0, 0, ""};
  std::set<std::string> seen;
  Cursor cursor = 0.0;
  int pages = 0;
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
    if (!isAbort(error)) paging.failure = std::current_exception();
  }
  reached.commentsPulled = static_cast<double>(comments.size());
  if (paging.failure) return;
  // Sorting before the cut drops the weakest comments, not the last fetched.
  std::stable_sort(comments.begin(), comments.end(),
                   [](const CommentRecord& a, const CommentRecord& b) { return commentWeight(a) > commentWeight(b); });
  if (comments.size() > static_cast<std::size_t>(target)) comments.resize(target);
  reached.commentsKept = static_cast<double>(comments.size());
}

}  // namespace

CollectCommentsResult collectComments(VideoSource& source, const std::vector<VideoRecord>& videos, int perVideo,
                                      Signal signal, const ProgressFn& onProgress, RunCoverage* coverage,
                                      const PeerLimit* limit) {
  const int target = commentTarget(perVideo);
  const int total = static_cast<int>(videos.size());
  ProgressChannel progress(onProgress);
  auto reportDone = [&](int done) {
    progress.report("comments", "正在拉评论，已拉完 " + std::to_string(done) + "/" + std::to_string(total) + " 条视频",
                    done, total);
  };
  std::vector<VideoPaging> pagings(videos.size());
  int done = 0;
  std::mutex doneMutex;
  if (total > 0 && !raised(signal)) reportDone(0);

  const PeerLimit oneAtATime(1);
  ParallelCalls calls(limit ? *limit : oneAtATime, signal);
  calls.run(total, [&](int position, Signal callSignal) {
    VideoPaging& paging = pagings[position];
    paging.started = true;
    pageVideo(source, videos[position], target, callSignal, paging);
    if (paging.failure) {
      calls.stopAfter(position);
      return;
    }
    std::lock_guard lock(doneMutex);
    reportDone(++done);
  });

  CollectCommentsResult result;
  for (int i = 0; i < total; ++i) {
    VideoPaging& paging = pagings[i];
    if (!paging.started) break;
    if (coverage) coverage->videos.push_back(paging.reached);
    if (paging.failure) std::rethrow_exception(paging.failure);
    if (paging.comments.empty()) continue;
    result.completed.push_back(videos[i].id);
    result.commentsByVideo.emplace_back(videos[i].id, std::move(paging.comments));
  }
  std::set<std::string> completed(result.completed.begin(), result.completed.end());
  for (const auto& video : videos) {
    if (!completed.count(video.id)) result.pending.push_back(video.id);
  }
  if (coverage) coverage->pendingVideos = result.pending;
  return result;
}

}  // namespace zindra
