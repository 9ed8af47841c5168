#pragma once
// A live data source over the tools an MCP server offers: search and
// comment calls fitted to each tool's declared arguments, and results mapped
// from whatever field names the server uses into research records.
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/records.h"
#include "core/video_source.h"
#include "sources/mcp_client.h"
#include "sources/tool_discovery.h"

namespace zindra {

// The video items of a search tool's result (each an object or a list).
std::vector<Json> videoListOf(const Json& result);
// The comment items of a comments tool's result; a bare list is not one.
std::vector<Json> commentListOf(const Json& result);

// None when the item has no id.
std::optional<VideoRecord> videoFromItem(const Json& item, const std::string& keyword);
// None when the item has neither id nor text; an item with text alone gets
// the id "{videoId}_{first 12 characters of the text}".
std::optional<CommentRecord> commentFromItem(const Json& item, const std::string& videoId);

// The wished arguments (an object, in order) renamed to the tool's declared
// properties, ignoring letter case; all of them unchanged when the tool
// declares none or none of them matches.
Json fitArguments(const Json& tool, const Json& wished);

class McpVideoSource : public VideoSource {
 public:
  // Throws "mcp_bound" when the search or the comments role is empty.
  // `client` must already be initialised.
  McpVideoSource(McpClient client, ToolRoles tools, std::string id = "tikhub");
  static std::unique_ptr<McpVideoSource> fromTools(McpClient client, const ToolList& tools, std::string id);

  std::string id() const override { return id_; }
  const ToolRoles& tools() const { return tools_; }

  std::vector<VideoRecord> searchVideos(const std::string& keyword, const std::string& region, int count,
                                        int publishTimeDays, Signal signal) override;
  CommentPage fetchCommentsPage(const std::string& videoId, const Cursor& cursor, int count, Signal signal) override;

 private:
  McpClient client_;
  ToolRoles tools_;
  std::string id_;
};

}  // namespace zindra
