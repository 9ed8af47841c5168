#pragma once
#include <optional>
#include <string>

#include "core/cancel.h"

namespace zindra {

// What one model call used, as the back end reports it.
struct TokenUsage {
  double promptTokens = 0;
  double completionTokens = 0;
  std::optional<double> costUsd;  // when the gateway states the price itself
};

// A language-model back end.
class Brain {
 public:
  virtual ~Brain() = default;
  // "openrouter", "cli:{kind}" or "demo".
  virtual std::string id() const = 0;
  // One system prompt and one user message in, the answer text out. Throws a
  // ZindraError, or AbortError when `signal` fires (or has fired).
  virtual std::string complete(const std::string& system, const std::string& user, Signal signal) = 0;
  // The usage of the last successful `complete`, for back ends that report it.
  virtual std::optional<TokenUsage> lastUsage() const { return std::nullopt; }
};

}  // namespace zindra
