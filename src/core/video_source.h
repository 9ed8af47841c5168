#pragma once
#include <string>
#include <vector>

#include "core/cancel.h"
#include "core/records.h"

namespace zindra {

// A source of TikTok videos and comments.
class VideoSource {
 public:
  virtual ~VideoSource() = default;
  // "tikhub", "custom" or "mock".
  virtual std::string id() const = 0;
  // Each returned record carries `keyword` as its matchedKeyword.
  virtual std::vector<VideoRecord> searchVideos(const std::string& keyword, const std::string& region, int count,
                                                int publishTimeDays, Signal signal) = 0;
  virtual CommentPage fetchCommentsPage(const std::string& videoId, const Cursor& cursor, int count,
                                        Signal signal) = 0;
};

}  // namespace zindra
