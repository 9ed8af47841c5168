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

// An answer with what producing it used, when the back end reports that.
struct BrainReply {
  std::string text;
  std::optional<TokenUsage> usage;
};

// A language-model back end. A run may call one brain from several threads
// at once, so an implementation keeps no state from one call to the next.
class Brain {
 public:
  virtual ~Brain() = default;
  // "openrouter", "cli:{kind}" or "demo".
  virtual std::string id() const = 0;
  // One system prompt and one user message in, the answer text out. Throws a
  // ZindraError, or AbortError when `signal` fires (or has fired).
  virtual std::string complete(const std::string& system, const std::string& user, Signal signal) = 0;
  // The same call with its usage, for back ends that report it.
  virtual BrainReply reply(const std::string& system, const std::string& user, Signal signal) {
    return {complete(system, user, signal), std::nullopt};
  }
};

}  // namespace zindra
