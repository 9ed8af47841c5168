#pragma once
// The two data-gathering steps of a run: the video sample and its comments.
#include <string>
#include <vector>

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
// strongest videos by rankScore. A stop during a search call hands back what
// earlier terms found; a stop with nothing found raises AbortError. When
// given, `coverage` gets one entry per pack term, also when the search fails.
SearchSampleResult searchSample(VideoSource& source, const WordPack& wordPack, const std::string& country,
                                int videoCount, Signal signal, const ProgressFn& onProgress,
                                RunCoverage* coverage = nullptr);

struct CollectCommentsResult {
  CommentsByVideo commentsByVideo;     // sample order, best comments first
  std::vector<std::string> completed;  // videos with at least one comment
  std::vector<std::string> pending;    // every other video of the sample
};

// The per-video comment target: 0 means the default, then held within 200..500.
int commentTarget(int perVideo);

// Pages through each video's comments. A stop never raises: the video being
// paged keeps what it has and the rest stay pending. When given, `coverage`
// gets an entry per video paged and the pending list.
CollectCommentsResult collectComments(VideoSource& source, const std::vector<VideoRecord>& videos, int perVideo,
                                      Signal signal, const ProgressFn& onProgress, RunCoverage* coverage = nullptr);

}  // namespace zindra
