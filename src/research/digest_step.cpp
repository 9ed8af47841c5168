#include "research/digest_step.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "core/errors.h"
#include "research/digest.h"
#include "research/parallel_calls.h"

namespace zindra {

const char* const digestStoppedGap = "摘要中途停止，部分用了简版摘要";

namespace {

enum class Outcome { notAsked, answered, failed, unavailable, stopped };

struct VideoDigest {
  const VideoRecord* video = nullptr;
  const std::vector<CommentRecord>* comments = nullptr;
  Outcome outcome = Outcome::notAsked;
  std::optional<CommentDigest> digest{};
};

}  // namespace

bool digestSample(GuardedBrain& brain, ResearchSample& sample, Signal signal, ProgressChannel& progress,
                  const PeerLimit& limit) {
  std::vector<VideoDigest> work;
  for (const VideoRecord& video : sample.videos) {
    if (const auto* comments = commentsOf(sample.commentsByVideo, video.id)) work.push_back({&video, comments});
  }
  const int total = static_cast<int>(work.size());
  std::mutex countMutex;  // the outcomes and the count of videos finished
  int finished = 0;
  auto reportFinished = [&](int count) {
    progress.report("digest", "正在写评论摘要，已写完 " + std::to_string(count) + "/" + std::to_string(total) + " 条",
                    count, total);
  };
  if (total > 0 && !(signal && signal->fired())) reportFinished(0);

  const int unavailableBefore = brain.unavailable();
  // Whether the videos before `position` have already shown the brain gone,
  // so that one call after the other would not have asked for this one.
  // Later videos failing first do not count: the brain is asked regardless.
  auto goneBefore = [&](int position) {
    int unavailable = unavailableBefore;
    for (int i = 0; i < position; ++i) {
      if (work[i].outcome == Outcome::unavailable) ++unavailable;
    }
    return unavailable >= GuardedBrain::unavailableLimit;
  };
  ParallelCalls calls(limit, signal);
  calls.run(total, [&](int position, Signal callSignal) {
    VideoDigest& item = work[position];
    {
      std::lock_guard lock(countMutex);
      if (goneBefore(position)) {
        item.outcome = Outcome::failed;
        reportFinished(++finished);
        return;
      }
    }
    Outcome outcome = Outcome::answered;
    std::optional<CommentDigest> digest;
    try {
      digest = digestComments(brain.unrefused(), *item.video, *item.comments, callSignal);
    } catch (const std::exception& error) {
      outcome = isAbort(error)                ? Outcome::stopped
                : isUnavailableFailure(error) ? Outcome::unavailable
                                              : Outcome::failed;
    }
    std::lock_guard lock(countMutex);
    item.outcome = outcome;
    item.digest = std::move(digest);
    if (outcome != Outcome::stopped) reportFinished(++finished);
  });

  // In sample order, as one call after the other would have gone.
  const bool stoppedInFlight =
      std::any_of(work.begin(), work.end(), [](const VideoDigest& item) { return item.outcome == Outcome::stopped; });
  int unavailable = unavailableBefore;
  bool stopCaught = false;
  for (VideoDigest& item : work) {
    if (item.outcome == Outcome::notAsked) {
      // The stop kept it from being asked: the video at which it was
      // noticed stands in for the call it cut short when none was in flight.
      if (!stoppedInFlight && !stopCaught) sample.digests.push_back(fallbackDigest(*item.video, *item.comments));
      stopCaught = true;
      continue;
    }
    if (item.outcome == Outcome::stopped) stopCaught = true;
    const bool brainGone = unavailable >= GuardedBrain::unavailableLimit;
    if (item.outcome == Outcome::unavailable) ++unavailable;
    if (item.outcome == Outcome::answered && !brainGone) {
      sample.digests.push_back(std::move(*item.digest));
    } else {
      sample.digests.push_back(fallbackDigest(*item.video, *item.comments));
    }
  }
  if (stopCaught) sample.gaps.push_back(digestStoppedGap);
  return stopCaught;
}

}  // namespace zindra
