/*
 * Supplies the service addresses. The base is read from the environment on each call, so a changed
 * override takes effect on the next one.
 */
#include "brains/endpoints.h"

#include <cstdlib>

namespace zindra {

const char* const productWebAddress = "https://zindra.app";

std::string openRouterBase() {
  const char* base = std::getenv("ZINDRA_OPENROUTER_BASE");
  // An override set to empty text counts as unset.
  std::string value = base && *base ? base : "https://openrouter.ai";
  while (!value.empty() && value.back() == '/') value.pop_back();
  return value;
}

}  // namespace zindra
