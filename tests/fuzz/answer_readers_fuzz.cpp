// Feeds arbitrary bytes, as a brain's answer, to everything that reads one:
// the JSON extraction, the member cleaners, the Markdown readers, the whole
// brief writer and the report built from its brief. Only the extraction may
// fail; anything else that throws, or breaks an invariant, is a finding.
// Seeds: tests/fuzz/corpus/answer_readers; tokens: tests/fuzz/answer_readers.dict.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/helpers.h"
#include "core/json.h"
#include "core/text.h"
#include "report/report_model.h"
#include "research/brief_writer.h"

namespace {

class EchoBrain : public zindra::Brain {
 public:
  // Holds a reference, not a copy, so the string passed in must outlive the brain; the fuzz entry
  // declares its input first for that reason.
  explicit EchoBrain(const std::string& answer) : answer_(answer) {}
  std::string id() const override { return "echo"; }
  std::string complete(const std::string&, const std::string&, zindra::Signal) override { return answer_; }

 private:
  const std::string& answer_;
};

// Aborts instead of throwing, so a broken check cannot be swallowed by the catch around the
// extraction.
void require(bool condition) {
  if (!condition) std::abort();
}

void checkAngles(const std::vector<zindra::AngleItem>& angles) {
  for (const auto& angle : angles) require(!angle.title.empty());
}

void checkObstacles(const std::vector<zindra::ObstacleItem>& obstacles) {
  for (const auto& obstacle : obstacles) {
    require(!obstacle.theme.empty());
    require(obstacle.kind == "buy" || obstacle.kind == "content");
  }
}

zindra::VideoRecord sampleVideo() {
  zindra::VideoRecord video;
  video.id = "my1";
  video.title = "风扇";
  video.playCount = 120000;
  video.likeCount = 3000;
  video.commentCount = 80;
  return video;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built from pointer and length, so zero bytes inside the input are kept and empty input gives
  // an empty string.
  const std::string input(reinterpret_cast<const char*>(data), size);

  bool readable = true;
  try {
    const zindra::Json answer = zindra::extractJsonObject(input);
    auto angles = zindra::normaliseAngles(zindra::memberOrNull(answer, "angles"));
    // The limit of three is not demanded when "angles" is a plain string.
    require(angles.size() <= 3 || zindra::memberOrNull(answer, "angles").is_string());
    checkAngles(angles);
    checkObstacles(zindra::normaliseObstacles(zindra::memberOrNull(answer, "obstacles"), 10));
  } catch (const std::exception&) {
    readable = false;
  }

  checkAngles(zindra::parseAngleText(input));
  for (const auto& obstacle : zindra::parseObstacleText(input, 10)) {
    // Measured in UTF-16 units, not bytes: "风扇" counts as 2, though it takes 6 bytes in UTF-8.
    require(zindra::utf16Length(obstacle.theme) <= 80);
    checkObstacles({obstacle});
  }
  // Both results are dropped; the calls stand outside the try, so that an exception from either
  // ends the run.
  zindra::extractQuote(input);
  zindra::extractEvidence(input);

  if (!readable) return 0;
  // Whatever the brief writer asks, it gets the same input back, so one input plays every answer
  // of the run.
  EchoBrain brain(input);
  zindra::ResearchSession session;
  session.country = "MY";
  session.keyword = "风扇";
  session.videos = {sampleVideo()};
  session.brief = zindra::writeBrief(
      brain, {.country = session.country, .keyword = session.keyword, .videos = session.videos, .dataMode = "live"},
      nullptr);
  checkAngles(session.brief.angleItems);
  checkObstacles(session.brief.obstacles);
  require(session.brief.whyHitPoints.size() <= 4);

  const zindra::ReportModel model = zindra::buildReportModel(session);
  require(!model.verdict.empty() && !model.heatHeadline.empty());
  require(model.angles.size() <= 3 && model.whyHitPoints.size() <= 4);
  // The text is discarded; the call is there to show that the model can be serialised without
  // throwing.
  zindra::compactJson(zindra::toJson(model));
  return 0;
}
