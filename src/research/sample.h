#pragma once
// The two data-gathering steps of a run: the video sample and its comments.
#include <string>
#include <vector>

#include "core/peer_limit.h"
#include "core/records.h"
#include "core/video_source.h"
#include "research/coverage.h"

namespace zindra {

inline constexpr int searchResultCount = 20;
inline constexpr int maxCommentPagesPerVideo = 40;
inline constexpr int minCommentTarget = 200;
inline constexpr int maxCommentTarget = 500;
extern const char* const malayDroppedReason;

struct SearchSampleResult {
  std::vector<VideoRecord> videos;  // best first, at most videoCount
  WordPack wordPack;                // the input pack with Malay terms that found nothing marked dropped
};

// Searches every kept term in the 30- and 7-day windows and keeps the
// strongest videos by rankScore. The searches run up to `limit` at once (none:
// one after another); the result is the same in any case. A stop during a
// search call hands back what the terms searched whole had found; a stop with
// nothing found, or noticed before a term, raises AbortError. A failing
// search of a term other than a Malay one fails the step (the first such term
// in pack order). When given, `coverage` gets one entry per pack term, also
// when the search fails. `onProgress` is called one event at a time.
SearchSampleResult searchSample(VideoSource& source, const WordPack& wordPack, const std::string& country,
                                int videoCount, Signal signal, const ProgressFn& onProgress,
                                RunCoverage* coverage = nullptr, const PeerLimit* limit = nullptr);

struct CollectCommentsResult {
  CommentsByVideo commentsByVideo;     // sample order, best comments first
  std::vector<std::string> completed;  // videos with at least one comment
  std::vector<std::string> pending;    // every other video of the sample
};

// The per-video comment target: 0 means the default, then held within 200..500.
int commentTarget(int perVideo);

// Pages through each video's comments, the pages of one video in cursor
// order, up to `limit` videos at once (none: one after another); the result
// is the same in any case. Progress counts the videos finished. A stop never
// raises: the videos being paged keep what they have and the rest stay
// pending. A failing page fails the step (the first such video in sample
// order). When given, `coverage` gets an entry per video paged, in sample
// order, and the pending list.
CollectCommentsResult collectComments(VideoSource& source, const std::vector<VideoRecord>& videos, int perVideo,
                                      Signal signal, const ProgressFn& onProgress, RunCoverage* coverage = nullptr,
                                      const PeerLimit* limit = nullptr);

}  // namespace zindra
