// The comparison as one Markdown document: the heads as a table, the
// figures with their changes, the obstacles paired with both quotes, the
// languages, the shared videos, and each side's verdict and angles.
#include <algorithm>
#include <string>

#include "core/helpers.h"
#include "core/text.h"
#include "report/compare_model.h"
#include "research/quote_check.h"

namespace zindra {

namespace {

// Text from the runs (themes, titles, quotes) inside a table cell: a bar
// would end the cell and a line feed the row.
std::string cell(std::string_view text) {
  // Both line break characters become a space, which also keeps text inside its list item or
  // heading where no table is involved.
  std::string out;
  for (char c : text) {
    if (c == '|') {
      out += "\\|";
    } else if (c == '\n' || c == '\r') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// A quote as inline code, fenced with more backticks than it holds itself.
std::string codeSpan(std::string_view text) {
  // Finds the longest unbroken run of backticks; any other character resets the count. A text
  // holding two in a row gets a fence of three, so nothing inside can close the span early.
  std::size_t longest = 0;
  std::size_t run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(longest + 1, '`');
  // Without the space, a backtick at either end of the text would merge with the fence and
  // lengthen it. Markdown strips one such space from each side.
  const bool pad = longest > 0;
  return fence + (pad ? " " : "") + cell(text) + (pad ? " " : "") + fence;
}

std::string sampleText(const ComparedRun& run) {
  return jsNumberText(run.videoCount) + " 条视频 · 已拉 " + jsNumberText(run.commentsPulled) + " 条评论";
}

std::string heads(const ComparisonModel& model) {
  const ComparedRun& a = model.a;
  const ComparedRun& b = model.b;
  // Escapes both values but not the name, which is a fixed heading at each call below.
  auto row = [](const char* name, const std::string& left, const std::string& right) {
    return std::string("| ") + name + " | " + cell(left) + " | " + cell(right) + " |\n";
  };
  auto state = [](const ComparedRun& run) { return run.incomplete ? std::string("不完整") : std::string("完整"); };
  auto mode = [](const ComparedRun& run) { return run.demo ? std::string("演示数据") : std::string("真数据"); };
  return "| | A：" + cell(a.label) + " | B：" + cell(b.label) + " |\n|---|---|---|\n" +
         row("关键词", a.keyword, b.keyword) + row("市场", a.countryLabel, b.countryLabel) +
         row("时间", a.dateText, b.dateText) + row("样本", sampleText(a), sampleText(b)) +
         row("数据", mode(a), mode(b)) + row("状态", state(a), state(b));
}

std::string figures(const ComparisonModel& model) {
  std::string out = "## 热度\n\n| | A | B | 变化 |\n|---|---|---|---|\n";
  // These cells go in unescaped: the labels are fixed words and the rest is built from numbers and
  // set phrases.
  for (const FigureChange& figure : model.figures) {
    out += "| " + figure.label + " | " + figure.aText + " | " + figure.bText + " | " + figure.changeText + " · " +
           figure.words + " |\n";
  }
  return out;
}

std::string quoteLine(const char* side, const ThemeSide& theme) {
  // A blank quote yields no line at all. Otherwise the result ends in a line feed, so obstacles
  // can append it directly after its own line.
  if (trimWhite(theme.quote).empty()) return "";
  // Only a quote found in the run's comments is set as code and marked as original wording; one
  // not found is printed as plain text with the note that it is unchecked.
  if (!theme.quoteFound) return std::string("  - ") + side + "：" + cell(theme.quote) + "（" + uncheckedQuoteNote + "）\n";
  return std::string("  - ") + side + " 原话：" + codeSpan(theme.quote) + "（✓ 样本评论原话）\n";
}

std::string obstacles(const ComparisonModel& model) {
  std::string out = "## 评论里卡什么\n\n";
  if (model.obstacles.empty()) return out + "两边的评论里都没整理出购买障碍。\n";
  for (const ThemePair& pair : model.obstacles) {
    out += "- **" + cell(pair.theme) + "**：";
    if (pair.a && pair.b) {
      // The row's heading is A's theme. Rows paired by equal keys need no more, but a pair joined
      // by the model can carry two different themes, and then both are spelled out.
      if (themeKey(pair.a->theme) != themeKey(pair.b->theme)) out += "A「" + cell(pair.a->theme) + "」/ B「" + cell(pair.b->theme) + "」，";
      out += "A " + pair.a->spreadText + " · B " + pair.b->spreadText + "，" + pair.words;
      if (pair.pairedBy == "model") out += "（模型配对）";
      // Appended one by one: GCC 12 at -O2 takes the joined temporaries for an
      // overlapping copy.
      out += '\n';
      out += quoteLine("A", *pair.a);
      out += quoteLine("B", *pair.b);
    } else {
      // A row that lacks one side must have the other, since it is read here without a test.
      const ThemeSide& side = pair.a ? *pair.a : *pair.b;
      out += pair.words + "（" + side.spreadText + "）\n" + quoteLine(pair.a ? "A" : "B", side);
    }
  }
  return out;
}

std::string languages(const ComparisonModel& model) {
  // An empty string tells comparisonMarkdown to leave the section out, heading included.
  if (model.languages.empty()) return "";
  std::string out = "## 口播\n\n| 语言 | A | B |\n|---|---|---|\n";
  for (const LanguageMix& mix : model.languages) {
    // Each count is shown against its own side's total, as in "3/10", because the two samples may
    // differ in size.
    out += "| " + cell(mix.label) + " | " + jsNumberText(mix.a) + "/" + jsNumberText(model.languageTotalA) + " | " +
           jsNumberText(mix.b) + "/" + jsNumberText(model.languageTotalB) + " |\n";
  }
  return out;
}

std::string sharedVideos(const ComparisonModel& model) {
  std::string out = "## 两边都抽到的视频\n\n";
  // Unlike the languages, this section stays when empty and says so in a sentence.
  if (model.sharedVideos.empty()) return out + "两边没有抽到同一条视频。\n";
  out += "| 视频 | A 播放 | B 播放 | 变化 |\n|---|---|---|---|\n";
  for (const SharedVideo& video : model.sharedVideos) {
    out += "| " + cell(video.title) + " | " + video.plays.aText + " | " + video.plays.bText + " | " +
           video.plays.changeText + " · " + video.plays.words + " |\n";
  }
  return out;
}

std::string verdictAndAngles(const char* side, const ComparedRun& run) {
  std::string out = std::string("### ") + side + "：" + cell(run.label) + "\n\n" + run.verdict + "\n";
  // Sets the numbered list apart from the verdict paragraph; without angles no extra blank line is
  // written.
  if (!run.angles.empty()) out += "\n";
  for (std::size_t i = 0; i < run.angles.size(); ++i) {
    const AngleItem& angle = run.angles[i];
    out += std::to_string(i + 1) + ". **" + angle.title + "**";
    if (!angle.doText.empty()) out += "：" + angle.doText;
    out += "\n";
  }
  return out;
}

}  // namespace

std::string comparisonMarkdown(const ComparisonModel& model) {
  std::string out = "# Zindra 对比：" + model.title + "\n\n";
  // The blank line after each note makes it a quote block of its own instead of running on into
  // the next.
  for (const std::string& note : model.notes) out += "> **" + note + "**\n\n";
  // Each section ends with a single line feed, so the one added here gives the blank line before
  // the next heading.
  out += heads(model) + "\n" + figures(model) + "\n" + obstacles(model) + "\n";
  const std::string mix = languages(model);
  if (!mix.empty()) out += mix + "\n";
  out += sharedVideos(model) + "\n## 结论和拍摄角度\n\n" + verdictAndAngles("A", model.a) + "\n" +
         verdictAndAngles("B", model.b);
  if (model.pairing.ran && model.pairing.costSummary) out += "\n模型配对花费：" + *model.pairing.costSummary + "\n";
  return out;
}

}  // namespace zindra
