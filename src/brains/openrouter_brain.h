#pragma once
// A hosted model through the OpenRouter chat-completions gateway.
#include <string>
#include <string_view>

#include "core/brain.h"
#include "core/http.h"

namespace zindra {

inline constexpr const char* defaultModelId = "~openai/gpt-mini-latest";

// The most one chat answer may bring; see defaultBodyLimit.
inline constexpr std::size_t modelAnswerLimit = defaultBodyLimit;

class OpenRouterBrain : public Brain {
 public:
  // `http` must outlive the brain.
  OpenRouterBrain(std::string apiKey, std::string model, HttpClient& http);
  std::string id() const override { return "openrouter"; }
  // One request; repeated once only when the gateway answers 429 or 503 with
  // a Retry-After of at most retryAfterBound, after that wait. Throws
  // ZindraError "brain_missing" for a blank key (nothing sent),
  // "brain_rate_limited" for a 429 or 503 that stands, "brain_http" for any
  // other status outside 200-299, "brain_parse"
  // for a body that is not JSON and "brain_empty" for an answer without
  // content; the HTTP client's own failures and AbortError pass through.
  // No detail carries the key.
  std::string complete(const std::string& system, const std::string& user, Signal signal) override;
  // With the answer's "usage": prompt and completion tokens, and "cost" when
  // given.
  BrainReply reply(const std::string& system, const std::string& user, Signal signal) override;

  const std::string& model() const { return model_; }

 private:
  std::string bodyDetail(std::string_view body) const;

  std::string apiKey_;
  std::string model_;
  HttpClient& http_;
};

}  // namespace zindra
