#pragma once
// A hosted model through the OpenRouter chat-completions gateway.
#include <string>

#include "core/brain.h"
#include "core/http.h"

namespace zindra {

inline constexpr const char* defaultModelId = "~openai/gpt-mini-latest";

class OpenRouterBrain : public Brain {
 public:
  // `http` must outlive the brain.
  OpenRouterBrain(std::string apiKey, std::string model, HttpClient& http);
  std::string id() const override { return "openrouter"; }
  // One request, no retry. Throws ZindraError "brain_missing" for a blank key
  // (nothing sent), "brain_http" for a status outside 200-299, "brain_parse"
  // for a body that is not JSON and "brain_empty" for an answer without
  // content; the HTTP client's own failures and AbortError pass through.
  std::string complete(const std::string& system, const std::string& user, Signal signal) override;
  // The answer's "usage": prompt and completion tokens, and "cost" when given.
  std::optional<TokenUsage> lastUsage() const override { return lastUsage_; }

  const std::string& model() const { return model_; }

 private:
  std::string apiKey_;
  std::string model_;
  HttpClient& http_;
  std::optional<TokenUsage> lastUsage_;
};

}  // namespace zindra
