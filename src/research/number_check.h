#pragma once
// Holds every figure the model writes against the sample it was given, the
// way quotes are looked up in the comments: an obstacle's share of the
// videos ("8/10 条") and its comment count, and the "x/N 条" and "约 M 条"
// figures inside the angles' and obstacles' own text. A figure the sample
// does not support is never drawn as fact.
#include <string>
#include <vector>

#include "core/json.h"
#include "core/records.h"

namespace zindra {

// What a sample holds to check figures against.
struct SampleSize {
  double videos = 0;
  double commentsPulled = 0;
};

SampleSize sampleSizeOf(const ResearchSession& session);

struct NumberCheck {
  std::string where;    // the item: "angles/0", "obstacles/1", "contentWants/0"
  std::string member;   // where in it: "videoHits" (its share), "commentCount", or a text: "title", "do", "evidence", "theme"
  std::string written;  // the figure as the model wrote it: "8/10 条", "约 64 条评论"
  bool ok = false;
  std::string note;     // only on a figure that fails: "模型写 8/10 条，样本是 3 条视频"
};

struct NumberCheckResult {
  std::vector<NumberCheck> figures;
  int ok() const;
  int total() const { return static_cast<int>(figures.size()); }
};

// The figures of the angles and of the obstacle items (numbered apart as
// obstacles and content wishes, the way the report splits them). An
// obstacle's share is one figure, "x/N": N must be the sample's video count
// and x lie within 0…N; a comment count must lie within 0…the comments
// pulled, and 0 (unknown) is no claim. In text, "约 M 条视频" is a video count.
NumberCheckResult checkNumbers(const std::vector<AngleItem>& angles, const std::vector<ObstacleItem>& obstacleItems,
                               const SampleSize& sample);

// The check of what the brief holds: its angles and its obstacles.
NumberCheckResult checkBriefNumbers(const ResearchSession& session);

// The obstacle as it may be drawn: a share that fails becomes the hits
// capped at the sample's count over the sample's count, a comment count that
// fails is left out (0). What the model wrote stays in the check's notes.
ObstacleItem checkedFigures(ObstacleItem item, const SampleSize& sample);

// "数字核对：{ok}/{total} 个数字对得上样本".
std::string numberCountText(const NumberCheckResult& result);

// {"ok", "total", "countText", "figures": [{"where", "member", "written",
// "ok", "note"}]}; the note only on a figure that fails.
Json toJson(const NumberCheckResult& result);

}  // namespace zindra
