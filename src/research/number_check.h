#pragma once
// Holds every figure the model writes against the sample it was given, the
// way quotes are looked up in the comments: an obstacle's share of the
// videos ("8/10 条") and its comment count, and the "x/N 条" and "约 M 条"
// figures inside the angles' and obstacles' own text. A figure the sample
// does not support is never drawn as fact.
#include <string>
#include <vector>

#include "core/evidence_records.h"
#include "core/records.h"

namespace zindra {

// What a sample holds to check figures against.
struct SampleSize {
  double videos = 0;
  double commentsPulled = 0;
};

SampleSize sampleSizeOf(const ResearchSession& session);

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

// The checks with their counts and count line.
NumberCheckResult numberCheckOf(std::vector<NumberCheck> figures);

// "数字核对：{ok}/{total} 个数字对得上样本".
std::string numberCountText(const NumberCheckResult& result);

}  // namespace zindra
