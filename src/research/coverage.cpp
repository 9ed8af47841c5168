/*
 * Puts what a run gathered into Chinese words. Two lookup tables turn outcome and stop-reason
 * codes into labels, and the summary makes one pass over the terms and one over the videos before
 * it joins the totals into a single line. The tables are built on first use and only read
 * afterwards, and the coverage passed in is never changed.
 */
#include "research/coverage.h"

#include <algorithm>
#include <map>

#include "core/helpers.h"
#include "core/text.h"

namespace zindra {

std::string termOutcomeLabel(const std::string& outcome) {
  static const std::map<std::string, std::string> labels = {
      {"found", "有结果"},   {"empty", "无结果"},       {"dropped", "已丢弃"}, {"failed", "搜索出错"},
      {"stopped", "中途停止"}, {"notSearched", "没搜到这一步"}, {"off", "已关掉"}};
  auto it = labels.find(outcome);
  // An unknown code comes back as it is, so an outcome without a label still shows up in the text.
  return it == labels.end() ? outcome : it->second;
}

std::string stopReasonLabel(const std::string& reason) {
  static const std::map<std::string, std::string> labels = {
      {"target", "够数"},        {"noMore", "到底了"},     {"emptyPage", "空页"},
      {"pageCap", "40 页上限"}, {"stopped", "中途停止"}, {"error", "出错"}};
  auto it = labels.find(reason);
  return it == labels.end() ? reason : it->second;
}

std::string coverageSummary(const RunCoverage& coverage) {
  int searched = 0;
  int empty = 0;
  int dropped = 0;
  for (const TermCoverage& term : coverage.terms) {
    // A term counts as searched once it holds a window, whatever its outcome, so the empty and
    // dropped counts are tallied independently of this one.
    if (!term.windows.empty()) ++searched;
    if (term.outcome == "empty") ++empty;
    if (term.outcome == "dropped") ++dropped;
  }
  double pulled = 0;
  double stated = 0;
  int pages = 0;
  std::vector<std::pair<std::string, int>> reasons;  // first-seen order
  for (const VideoCoverage& video : coverage.videos) {
    pulled += video.commentsPulled;
    stated += video.commentCount;
    pages += video.pages;
    auto it = std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == video.stopReason; });
    if (it == reasons.end()) {
      reasons.emplace_back(video.stopReason, 1);
    } else {
      ++it->second;
    }
  }
  std::string line = "搜了 " + std::to_string(searched) + " 个词";
  // One non-zero count brings in both: two empty terms and none dropped give "（无结果 2，丢弃 0）".
  if (empty || dropped) {
    line += "（无结果 " + std::to_string(empty) + "，丢弃 " + std::to_string(dropped) + "）";
  }
  line += "；" + std::to_string(coverage.videos.size()) + " 条视频拉到 " + jsNumberText(pulled) + "/" +
          jsNumberText(stated) + " 条评论，" + std::to_string(pages) + " 页";
  if (!reasons.empty()) {
    std::vector<std::string> parts;
    // Videos that stopped with target, noMore and target again give "够数 2 · 到底了 1".
    for (const auto& [reason, count] : reasons) parts.push_back(stopReasonLabel(reason) + " " + std::to_string(count));
    line += "（" + join(parts, " · ") + "）";
  }
  line += "；待拉 " + std::to_string(coverage.pendingVideos.size()) + " 条";
  for (const RateLimitCoverage& limited : coverage.rateLimits) {
    line += "；" + std::string(limited.peer == "model" ? "模型" : "数据源") + "限流 " +
            std::to_string(limited.answers) + " 次（HTTP " + std::to_string(limited.status) + "）";
    // Equal limits mean the number of simultaneous requests was not lowered, so only the count and
    // status are told.
    if (limited.limitTo < limited.limitFrom) {
      line += "，同时请求从 " + std::to_string(limited.limitFrom) + " 减到 " + std::to_string(limited.limitTo);
    }
  }
  return line;
}

}  // namespace zindra
