/*
 * Assigns tools to the search, detail and comments roles by looking for telltale words in their
 * names, descriptions and property names. findTools runs the three role tests over the list, and
 * probeTools turns the outcome into one finding per role plus an overall verdict. toolText feeds
 * all three tests with lower-cased text, so the words they look for must be lower case too.
 * probeBlockedMessage then words a failed probe for the user.
 */
#include "sources/tool_discovery.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "core/text.h"
#include "sources/mcp_values.h"

namespace zindra {

namespace {

bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) { return contains(text, part); });
}

// Whether the tool declares a property with one of `names` (lower case),
// ignoring the letter case of the declaration.
bool declaresAny(const Json& tool, std::initializer_list<std::string_view> names) {
  for (const std::string& property : toolPropertyNames(tool)) {
    const std::string lowered = toLowerUnicode(property);
    // Compares whole names, so a property "region_name" does not count as "region".
    if (std::find(names.begin(), names.end(), lowered) != names.end()) return true;
  }
  return false;
}

std::string toolNameOf(const Json& tool) { return asText(memberOrNull(tool, "name")); }

// toolName is set only when the role was filled; otherwise it stays empty and the detail is the
// `missing` sentence.
ProbeFinding findingOf(const char* capability, const std::optional<Json>& tool, const char* foundBefore,
                       const char* foundAfter, const char* missing) {
  ProbeFinding finding;
  finding.capability = capability;
  finding.ok = tool.has_value();
  if (tool) {
    finding.toolName = toolNameOf(*tool);
    finding.detail = foundBefore + *finding.toolName + foundAfter;
  } else {
    finding.detail = missing;
  }
  return finding;
}

// Any capability other than the first two is taken to be comment paging, so a fourth one would
// need its own line here.
std::string missingPartName(const std::string& capability) {
  if (capability == "searchWithRegion") return "按国家搜视频";
  if (capability == "videoDetail") return "视频详情";
  return "评论翻页";
}

}  // namespace

// A tool without an object of properties yields an empty list. It then fails the search and
// comments tests, and fitArguments sends it the wishes unchanged.
std::vector<std::string> toolPropertyNames(const Json& tool) {
  std::vector<std::string> names;
  const Json& properties = memberOrNull(memberOrNull(tool, "inputSchema"), "properties");
  if (properties.is_object()) {
    for (const auto& [name, schema] : properties.items()) names.push_back(name);
  }
  return names;
}

std::string toolText(const Json& tool) {
  return toLowerUnicode(toolNameOf(tool) + " " + asText(memberOrNull(tool, "description")) + " " +
                        join(toolPropertyNames(tool), " "));
}

bool isSearchTool(const Json& tool) {
  const std::string text = toolText(tool);
  // The words may come from anywhere in the text, but the region must be a declared property: a
  // tool that merely mentions regions in its description could not be told which one to search.
  return contains(text, "search") && containsAny(text, {"video", "aweme", "post", "keyword"}) &&
         declaresAny(tool, {"region", "region_code", "country", "iso_country"});
}

bool isDetailTool(const Json& tool) {
  return containsAny(toolText(tool),
                     {"fetch_one_video", "video_detail", "post_detail", "one_video_v2", "fetch_post_detail"});
}

bool isCommentsTool(const Json& tool) {
  const std::string text = toolText(tool);
  // Reply tools page the answers to one comment, not a video's comments;
  // the exception keeps a comments tool whose description mentions replies.
  if (containsAny(text, {"reply", "replies"}) && !endsWith(toLowerUnicode(toolNameOf(tool)), "fetch_video_comments")) {
    return false;
  }
  // Tools that write comments are ruled out by name or description. Requiring a paging property
  // leaves out tools that mention comments but declare no cursor, offset or count.
  return contains(text, "comment") && !containsAny(text, {"post_comment", "create_comment"}) &&
         declaresAny(tool, {"cursor", "offset", "count", "max_cursor"});
}

ToolRoles findTools(const ToolList& tools) {
  ToolRoles roles;
  for (const Json& tool : tools) {
    // A filled role is not tested again, which lets the earliest match win.
    if (!roles.search && isSearchTool(tool)) roles.search = tool;
    if (!roles.detail && isDetailTool(tool)) roles.detail = tool;
    if (!roles.comments && isCommentsTool(tool)) roles.comments = tool;
  }
  return roles;
}

Json toJson(const ProbeFinding& finding) { return writeFields(finding); }
Json toJson(const ProbeResult& probe) { return writeFields(probe); }

ProbeResult probeTools(const std::string& sourceId, const ToolList& tools) {
  const ToolRoles roles = findTools(tools);
  ProbeResult probe;
  probe.sourceId = sourceId;
  // The order set here is also the order in which missing parts appear in blockedReason and in the
  // user's message.
  probe.findings = {
      findingOf("searchWithRegion", roles.search, "搜索工具 ", " 带有地区参数。",
                "没有找到能按 MY/SG 搜视频的工具（需要 keyword + region）。"),
      findingOf("videoDetail", roles.detail, "详情工具 ", "。", "没有找到视频详情工具（需要视频 ID、播放/赞/评、文案）。"),
      findingOf("commentsPaged", roles.comments, "评论工具 ", " 可翻页。", "没有找到可翻页的评论工具。"),
  };
  probe.toolCount = static_cast<int>(tools.size());
  // One missing role fails the whole probe, even if the other two were found.
  probe.ok = std::all_of(probe.findings.begin(), probe.findings.end(), [](const auto& f) { return f.ok; });
  if (!probe.ok) {
    std::vector<std::string> details;
    for (const ProbeFinding& finding : probe.findings) {
      if (!finding.ok) details.push_back(finding.detail);
    }
    probe.blockedReason = join(details, " ");
  }
  return probe;
}

std::string probeBlockedMessage(const ProbeResult& probe) {
  if (probe.ok) return "";
  std::vector<std::string> missing;
  for (const ProbeFinding& finding : probe.findings) {
    if (!finding.ok) missing.push_back(missingPartName(finding.capability));
  }
  // With only the comments role missing, the brackets hold "评论翻页"; several missing parts are
  // joined by "、".
  return "数据源没有通过探测：缺「" + join(missing, "、") + "」。请检查 TikHub Key，或换一个带评论能力的自定义 MCP。";
}

}  // namespace zindra
