#pragma once
// Built-in service addresses. Tests and self-hosted gateways may point them
// elsewhere through the environment; users never type them.
#include <string>

namespace zindra {

// The OpenRouter API base: scheme and host, no trailing slash.
// ZINDRA_OPENROUTER_BASE overrides it.
std::string openRouterBase();
// Sent to OpenRouter as the referring site.
extern const char* const productWebAddress;

}  // namespace zindra
