#pragma once
// The last step of a run: the sample goes to the brain with the brief prompt,
// the answer becomes a Brief with its structured members and its Markdown.
#include <string>
#include <string_view>
#include <vector>

#include "core/brain.h"
#include "core/json.h"
#include "core/records.h"
#include "research/research_sample.h"

namespace zindra {

extern const std::string briefPrompt;
extern const char* const demoBriefRule;
extern const char* const demoNotice;

Brief writeBrief(Brain& brain, const ResearchSample& sample, Signal signal);

// A brief composed without the brain, for a run that was stopped or whose
// brain gave out: always incomplete, the sample line and totals from what was
// gathered, the gaps, and `verdict` saying why nothing more is there.
Brief dataOnlyBrief(const std::string& verdict, const ResearchSample& sample);

std::string renderAngles(const std::vector<AngleItem>& angles);
std::string renderObstacles(const std::vector<ObstacleItem>& obstacles);

struct BriefDocument {
  std::string keyword;
  std::string country;
  bool incomplete = false;
  std::vector<std::string> gaps;
  bool demo = false;
  std::string verdict;
  std::string heatHeadline;
  std::string sampleLine;
  std::string heat;
  std::string whyHitHeadline;
  std::string whyHit;
  std::string commentCross;
  std::string angles;
};
std::string renderBriefMarkdown(const BriefDocument& doc);

std::vector<AngleItem> normaliseAngles(const Json& angles);
std::vector<ObstacleItem> normaliseObstacles(const Json& obstacles, double defaultTotal);

std::vector<AngleItem> parseAngleText(std::string_view text);
std::vector<ObstacleItem> parseObstacleText(std::string_view text, double defaultTotal);
std::string extractQuote(std::string_view text);
std::string extractEvidence(std::string_view text);

// The system prompt for a brief: the demo rule is appended for demo data.
std::string briefSystemPrompt(const std::string& dataMode);
// The pretty JSON that carries the sample to the brain.
std::string briefUserMessage(const ResearchSample& sample);
// A theme read back from a model's text (a brief's lines, the report's tally)
// that asks for the next video or its content rather than blocking a
// purchase: it mentions 安装, 下一条, 想看 or 内容. Wider than the demo brain's
// own words, since a real model names its themes freely.
bool isContentWish(std::string_view theme);

}  // namespace zindra
