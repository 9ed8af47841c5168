#pragma once
// The built-in demo data: fictitious Malaysian and Singaporean videos and a
// fixed set of eighty comments per video, served with a small simulated delay
// so that the pipeline can run without any key or network.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/video_source.h"

namespace zindra {

// Seconds since the epoch, taken on first use and then fixed for the life of
// the process, so the demo videos do not age while the program runs.
std::int64_t demoEpoch();

const std::vector<VideoRecord>& demoVideosMY();
// Derived from the MY table row by row.
const std::vector<VideoRecord>& demoVideosSG();

const std::vector<std::string>& demoCommentTexts();
// The same `n` comments for any video id; only `id` and `videoId` differ.
std::vector<CommentRecord> demoComments(const std::string& videoId, int n);

class MockVideoSource : public VideoSource {
 public:
  explicit MockVideoSource(int delayMs = 40);

  std::string id() const override { return "mock"; }
  int delayMs() const { return delayMs_; }

  std::vector<VideoRecord> searchVideos(const std::string& keyword, const std::string& region, int count,
                                        int publishTimeDays, Signal signal) override;
  CommentPage fetchCommentsPage(const std::string& videoId, const Cursor& cursor, int count, Signal signal) override;

 private:
  // The simulated latency; ends at once with AbortError when the signal fires.
  void wait(Signal signal) const;

  int delayMs_;
};

}  // namespace zindra
