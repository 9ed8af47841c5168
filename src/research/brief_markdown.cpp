// The brief's Markdown: the fixed shapes of angle blocks and obstacle lines
// (which the readers parse back) and the whole document.
#include <string>
#include <vector>

#include "core/helpers.h"
#include "core/text.h"
#include "research/brief_writer.h"

namespace zindra {

// parseAngleText reads these blocks back: it needs the number at the start of a line, the 证据 label
// before the evidence and the backticks around the quote. Change the shape only together with that
// reader.
std::string renderAngles(const std::vector<AngleItem>& angles) {
  std::vector<std::string> blocks;
  blocks.reserve(angles.size());
  for (std::size_t i = 0; i < angles.size(); ++i) {
    const AngleItem& angle = angles[i];
    std::string block = "**" + std::to_string(i + 1) + " | " + angle.title + "**\n" + angle.doText;
    if (!angle.evidence.empty()) block += "\n证据：" + angle.evidence;
    if (!angle.quote.empty()) block += "\n当地原话：`" + angle.quote + "`";
    blocks.push_back(std::move(block));
  }
  return join(blocks, "\n\n");
}

// A line such as "- **运费**：出现在 8/10 条、覆盖约 64 条评论。" is read back by parseObstacleText as 8 hits, a
// total of 10 and 64 comments. The kind is not written; the reader derives it again from the
// theme.
std::string renderObstacles(const std::vector<ObstacleItem>& obstacles) {
  std::vector<std::string> lines;
  lines.reserve(obstacles.size());
  for (const ObstacleItem& obstacle : obstacles) {
    std::string line = "- **" + obstacle.theme + "**：出现在 " + jsNumberText(obstacle.videoHits) + "/" +
                       jsNumberText(obstacle.videoTotal) + " 条";
    // Leaving out a zero loses nothing, because the reader takes a missing count as 0.
    if (obstacle.commentCount != 0) line += "、覆盖约 " + jsNumberText(obstacle.commentCount) + " 条评论";
    line += obstacle.quote.empty() ? "。" : "。原话：`" + obstacle.quote + "`";
    lines.push_back(std::move(line));
  }
  return join(lines, "\n");
}

namespace {

// Skips empty pieces so that a missing headline leaves no blank line. The views point into the
// caller's strings, which must live until the join.
std::string nonEmptyLines(std::initializer_list<const std::string*> pieces) {
  std::vector<std::string_view> kept;
  for (const std::string* piece : pieces) {
    if (!piece->empty()) kept.push_back(*piece);
  }
  return join(kept, "\n");
}

}  // namespace

std::string renderBriefMarkdown(const BriefDocument& doc) {
  std::string out = "# ";
  if (doc.incomplete) out += "【不完整】";
  out += "Zindra brief：" + doc.keyword + " · " + countryLabelOf(doc.country) + "\n";
  if (doc.demo) out += std::string("\n> **") + demoNotice + "**\n";
  out += "\n";
  if (!doc.verdict.empty()) out += doc.verdict + "\n";
  out += std::string("排序规则：") + sortRuleText + "\n";
  // Gaps are shown only for an incomplete brief, even if the list has entries.
  if (doc.incomplete && !doc.gaps.empty()) out += "\n> 缺口：" + join(doc.gaps, "；") + "\n";
  out += "\n## 可拍角度\n\n" + doc.angles + "\n\n";
  out += "## 热度\n\n" + nonEmptyLines({&doc.heatHeadline, &doc.sampleLine, &doc.heat}) + "\n\n";
  out += "## 为什么像会火\n\n" + nonEmptyLines({&doc.whyHitHeadline, &doc.whyHit}) + "\n\n";
  out += "## 评论交叉\n\n" + doc.commentCross + "\n";
  return out;
}

}  // namespace zindra
