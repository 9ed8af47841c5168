// Feeds arbitrary bytes, as an MCP server's answer body, to everything that
// reads one: the answer reader, the error-text reader, and, on whatever
// value comes out, the tool probe and the video and comment mapping. Only
// the answer reader may fail; anything else that throws, or breaks an
// invariant of the records, is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/json.h"
#include "core/text.h"
#include "sources/mcp_client.h"
#include "sources/mcp_video_source.h"
#include "sources/tool_discovery.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void checkVideos(const zindra::Json& value) {
  for (const zindra::Json& item : zindra::videoListOf(value)) {
    auto video = zindra::videoFromItem(item, "k");
    if (!video) continue;
    require(!video->id.empty());
    require(zindra::utf16Length(video->title) <= 80);
    require(std::isfinite(video->playCount) && std::isfinite(video->likeCount) && std::isfinite(video->commentCount));
    require(std::isfinite(video->createTime));
    zindra::compactJson(zindra::toJson(*video));
  }
}

void checkComments(const zindra::Json& value) {
  for (const zindra::Json& item : zindra::commentListOf(value)) {
    auto comment = zindra::commentFromItem(item, "vid");
    if (!comment) continue;
    require(!comment->id.empty());
    require(comment->videoId == "vid");
    require(std::isfinite(comment->likeCount));
    zindra::compactJson(zindra::toJson(*comment));
  }
}

void checkProbe(const zindra::Json& value) {
  const zindra::Json& listed = zindra::memberOrNull(zindra::memberOrNull(value, "result"), "tools");
  zindra::ToolList tools;
  if (listed.is_array()) tools.assign(listed.begin(), listed.end());
  else if (value.is_array()) tools.assign(value.begin(), value.end());
  const zindra::ProbeResult probe = zindra::probeTools("custom", tools);
  require(probe.findings.size() == 3);
  require(probe.ok == !probe.blockedReason.has_value());
  require(probe.ok == zindra::probeBlockedMessage(probe).empty());
  for (const zindra::Json& tool : tools) zindra::fitArguments(tool, {{"keyword", "k"}, {"region", "MY"}});
  zindra::compactJson(zindra::toJson(probe));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  if (auto text = zindra::serverErrorText(input)) zindra::mcpHttpMessage(401, *text);
  zindra::mcpHttpMessage(500, input);

  zindra::Json parsed;
  try {
    parsed = zindra::parseMcpResponse(input);
  } catch (const std::exception&) {
    return 0;
  }
  const zindra::Json& value = parsed;
  // The mapping reads tool results both bare and as the "result" of an answer.
  for (const zindra::Json* result : {&value, &zindra::memberOrNull(value, "result")}) {
    checkVideos(*result);
    checkComments(*result);
    checkVideos(zindra::memberOrNull(*result, "structuredContent"));
  }
  checkProbe(value);
  return 0;
}
