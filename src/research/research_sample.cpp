/*
 * Adds up the plays, likes and comment counts the videos state, and sets beside them the number of
 * comments kept and of videos.
 */
#include "research/research_sample.h"

namespace zindra {

SampleTotals sampleTotalsOf(const std::vector<VideoRecord>& videos, const CommentsByVideo& commentsByVideo) {
  SampleTotals totals;
  for (const VideoRecord& video : videos) {
    totals.plays += video.playCount;
    totals.likes += video.likeCount;
    totals.commentsListed += video.commentCount;
  }
  totals.commentsPulled = static_cast<double>(totalComments(commentsByVideo));
  totals.videoCount = static_cast<double>(videos.size());
  return totals;
}

}  // namespace zindra
