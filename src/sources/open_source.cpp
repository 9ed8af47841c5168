/*
 * Turns a source configuration into a ready source together with its probe result. The demo kind
 * returns at once with a fixed probe. For a live kind, openSource settles address and
 * authorization, checks that what is required was given, and then shakes hands, lists the tools
 * and probes them in that order. Only a client that got through all of this is moved into the
 * source it returns.
 */
#include "sources/open_source.h"

#include "core/errors.h"
#include "core/text.h"
#include "sources/mcp_client.h"
#include "sources/mcp_video_source.h"
#include "sources/mock_source.h"
#include "sources/tikhub_endpoints.h"

namespace zindra {

namespace {

// ProbeFinding is filled by position, so this relies on its order of capability, ok, toolName and
// detail.
ProbeFinding mockFinding(const char* capability, const char* toolName, const char* detail) {
  return ProbeFinding{capability, true, toolName, detail};
}

}  // namespace

std::string sourceKindOf(std::string_view name) {
  if (name == "mock" || name == "tikhub" || name == "custom") return std::string(name);
  throw ZindraError("bad_source", "不认识的数据源类型" + quotedInput(name) + "：只能是 mock、tikhub 或 custom。");
}

ProbeResult mockProbe() {
  ProbeResult probe;
  probe.ok = true;
  probe.sourceId = "mock";
  probe.findings = {
      mockFinding("searchWithRegion", "mock_search", "演示源：可按 MY/SG 搜。"),
      mockFinding("videoDetail", "mock_detail", "演示源：含播放/赞/评/文案。"),
      mockFinding("commentsPaged", "mock_comments", "演示源：评论可翻页。"),
  };
  probe.toolCount = 3;
  return probe;
}

OpenedSource openSource(const SourceConfig& config, HttpClient& http, Signal signal) {
  if (config.kind == "mock") return {std::make_unique<MockVideoSource>(), mockProbe()};

  const bool tikhub = config.kind == "tikhub";
  const std::string kind = tikhub ? "tikhub" : "custom";
  const std::string endpoint = tikhub ? tikhubMcpEndpoint() : trimWhite(config.url);
  const std::string authorization = tikhub ? bearerAuthorization(config.apiKey) : trimWhite(config.authorization);
  // Only a custom source can fail here, since the TikHub endpoint falls back to a built-in
  // address.
  if (endpoint.empty()) throw ZindraError("hands_url", "还没有填写自定义 MCP 地址。");
  if (tikhub && trimWhite(config.apiKey).empty()) {
    throw ZindraError("hands_key", "还没有配置数据源：请粘贴 TikHub API Key。");
  }

  McpClient client(endpoint, authorization, http, tikhub ? McpServer::tikhub : McpServer::custom);
  try {
    client.initialize(signal);
  } catch (const ZindraError&) {
    throw;
  } catch (const AbortError&) {
    throw;
  } catch (const std::exception& failure) {
    // Transport failures and unreadable answers: the user is pointed at the
    // key or the address, the technical cause goes into the detail.
    throw ZindraError("hands_connect",
                      tikhub ? "连不上 TikHub MCP，请检查 Key。"
                             : "连不上自定义 MCP 服务器 " + hostOfUrl(endpoint) + "，请检查地址和鉴权。",
                      failureText(failure));
  }
  // Stands outside the try block, so a failure while listing tools reaches the caller as it was
  // thrown.
  const ToolList tools = client.listTools(signal);
  ProbeResult probe = probeTools(kind, tools);
  // The probe is stricter than the source's constructor: it also demands a detail tool.
  if (!probe.ok) throw ZindraError("hands_probe", probeBlockedMessage(probe));
  return {McpVideoSource::fromTools(std::move(client), tools, kind), std::move(probe)};
}

}  // namespace zindra
