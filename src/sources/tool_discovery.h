#pragma once
// Finding, among the tools of an MCP server never seen before, one that
// searches videos by keyword and region, one that gives a video's details
// and one that pages a video's comments, and reporting what was found.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json.h"
#include "core/json_fields.h"
#include "sources/mcp_client.h"

namespace zindra {

// The keys of a tool's "inputSchema" -> "properties", in their order.
std::vector<std::string> toolPropertyNames(const Json& tool);
// "{name} {description} {property names}", lower-cased: the text the role
// tests look into.
std::string toolText(const Json& tool);

bool isSearchTool(const Json& tool);
bool isDetailTool(const Json& tool);
bool isCommentsTool(const Json& tool);

// The tools a live source uses; one tool may fill several roles.
struct ToolRoles {
  std::optional<Json> search;
  std::optional<Json> detail;
  std::optional<Json> comments;
};

// Each role filled by the first tool, in the server's order, that passes its test.
ToolRoles findTools(const ToolList& tools);

struct ProbeFinding {
  std::string capability;  // "searchWithRegion", "videoDetail" or "commentsPaged"
  bool ok = false;
  std::optional<std::string> toolName;
  std::string detail;  // a Chinese sentence for the activity log and the forms

  static constexpr std::tuple fields{
      Field{"capability", &ProbeFinding::capability},
      Field{"ok", &ProbeFinding::ok},
      Field{"toolName", &ProbeFinding::toolName},
      Field{"detail", &ProbeFinding::detail},
  };
};

struct ProbeResult {
  bool ok = false;
  std::string sourceId;  // "mock", "tikhub" or "custom"
  std::vector<ProbeFinding> findings;  // always three, in capability order
  int toolCount = 0;
  std::optional<std::string> blockedReason;  // the failed findings' details, when not ok

  static constexpr std::tuple fields{
      Field{"ok", &ProbeResult::ok},
      Field{"sourceId", &ProbeResult::sourceId},
      Field{"findings", &ProbeResult::findings},
      Field{"toolCount", &ProbeResult::toolCount},
      Field{"blockedReason", &ProbeResult::blockedReason},
  };
};

Json toJson(const ProbeFinding& finding);
Json toJson(const ProbeResult& probe);

ProbeResult probeTools(const std::string& sourceId, const ToolList& tools);
// The user's message for a failed probe naming what is missing; empty when ok.
std::string probeBlockedMessage(const ProbeResult& probe);

}  // namespace zindra
