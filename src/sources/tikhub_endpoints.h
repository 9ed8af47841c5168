#pragma once
// TikHub's built-in addresses. Tests and self-hosted gateways may point the
// MCP endpoint elsewhere through the environment; users never type them.
#include <string>

namespace zindra {

// The complete address of TikHub's TikTok MCP endpoint (path "/tiktok/mcp").
// ZINDRA_TIKHUB_MCP_ENDPOINT, when set and not blank, replaces the whole
// address as given.
std::string tikhubMcpEndpoint();

// The host of TikHub's user dashboard, named in the messages that send the
// user there to verify an e-mail address or copy a key.
extern const char* const tikhubDashboardHost;

}  // namespace zindra
