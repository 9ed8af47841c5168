/*
 * Supplies TikHub's addresses; the MCP endpoint can be replaced through an environment variable,
 * which is read again on each call.
 */
#include "sources/tikhub_endpoints.h"

#include <cstdlib>

#include "core/text.h"

namespace zindra {

const char* const tikhubDashboardHost = "user.tikhub.io";

std::string tikhubMcpEndpoint() {
  const char* override = std::getenv("ZINDRA_TIKHUB_MCP_ENDPOINT");
  std::string value = override ? trimWhite(override) : std::string();
  return value.empty() ? "https://mcp.tikhub.io/tiktok/mcp" : value;
}

}  // namespace zindra
