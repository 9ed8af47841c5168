#pragma once
// What a run gathered for its brief, and the sample's totals, which the
// brief's sample line, the brain's message and the report all show.
#include <string>
#include <tuple>
#include <vector>

#include "core/json_fields.h"
#include "core/records.h"

namespace zindra {

struct ResearchSample {
  std::string country{};  // "MY" or "SG"
  std::string keyword{};
  std::vector<VideoRecord> videos{};
  CommentsByVideo commentsByVideo{};
  std::vector<CommentDigest> digests{};
  std::vector<std::string> gaps{};  // what the run could not do
  std::string dataMode{};           // "demo" or "live"

  // A sample with gaps makes an incomplete brief.
  bool incomplete() const { return !gaps.empty(); }
};

struct SampleTotals {
  double plays = 0;
  double likes = 0;
  double commentsListed = 0;  // what the videos state
  double commentsPulled = 0;  // the comments kept in the sample
  double videoCount = 0;

  // The x of an obstacle's "n/x videos" when none is given: the videos in
  // the sample, or the usual sample size for a sample without any.
  double defaultVideoTotal() const { return videoCount > 0 ? videoCount : defaultVideoCount; }

  static constexpr std::tuple fields{
      Field{"plays", &SampleTotals::plays},
      Field{"likes", &SampleTotals::likes},
      Field{"commentsListed", &SampleTotals::commentsListed},
      Field{"commentsPulled", &SampleTotals::commentsPulled},
      Field{"videoCount", &SampleTotals::videoCount},
  };
};

SampleTotals sampleTotalsOf(const std::vector<VideoRecord>& videos, const CommentsByVideo& commentsByVideo);

}  // namespace zindra
