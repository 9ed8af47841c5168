#pragma once
// The variables that hand Zindra its keys for scripts and tests. They are
// Zindra's alone: no program it starts may see them.
#include <array>
#include <string>

namespace zindra {

inline constexpr char openRouterKeyVariable[] = "ZINDRA_OPENROUTER_KEY";
inline constexpr char tikHubKeyVariable[] = "ZINDRA_TIKHUB_KEY";
inline constexpr char mcpAuthVariable[] = "ZINDRA_MCP_AUTH";

inline const std::array<std::string, 3> keyVariables = {openRouterKeyVariable, tikHubKeyVariable, mcpAuthVariable};

}  // namespace zindra
