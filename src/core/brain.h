#pragma once
#include <string>

#include "core/cancel.h"

namespace zindra {

// A language-model back end.
class Brain {
 public:
  virtual ~Brain() = default;
  // "openrouter", "cli:{kind}" or "demo".
  virtual std::string id() const = 0;
  // One system prompt and one user message in, the answer text out. Throws a
  // ZindraError, or AbortError when `signal` fires (or has fired).
  virtual std::string complete(const std::string& system, const std::string& user, Signal signal) = 0;
};

}  // namespace zindra
