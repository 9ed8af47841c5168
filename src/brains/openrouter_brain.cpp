/*
 * Sends one system text and one user text to OpenRouter's chat completions endpoint and returns
 * the model's text with its token usage. All the work is in reply; complete calls it and drops the
 * usage. After at most one repeat, reply turns a bad status, an unreadable body and missing
 * content into ZindraErrors, in that order, and passes quoted answer text through bodyDetail to
 * take out the key. Nothing is remembered from one call to the next.
 */
#include "brains/openrouter_brain.h"

#include "brains/endpoints.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/secret_redaction.h"
#include "core/text.h"

namespace zindra {

namespace {


// The gateway reports usage on every answer without being asked; "cost" is
// there only on some deployments.
std::optional<TokenUsage> usageOf(const Json& answer) {
  const Json& usage = memberOrNull(answer, "usage");
  // No value, as opposed to zero counts, tells the caller that the usage was not reported.
  if (!usage.is_object()) return std::nullopt;
  TokenUsage out;
  out.promptTokens = countOr(usage, "prompt_tokens");
  out.completionTokens = countOr(usage, "completion_tokens");
  out.costUsd = optionalCount(usage, "cost");
  return out;
}

}  // namespace

// The answer's first 400 characters for an error, without the key, which a
// gateway may echo back ("Invalid credentials: Bearer sk-…").
std::string OpenRouterBrain::bodyDetail(std::string_view body) const {
  // The key is stored as it was given. Both forms are redacted because an echo without the
  // surrounding white space would not match the stored one.
  return redactedExcerpt(body, 400, {apiKey_, trimWhite(apiKey_)});
}

OpenRouterBrain::OpenRouterBrain(std::string apiKey, std::string model, HttpClient& http)
    : apiKey_(std::move(apiKey)), model_(trimWhite(model)), http_(http) {
  // A blank model falls back to the default here, but a blank key is accepted and only refused
  // once reply is called.
  if (model_.empty()) model_ = defaultModelId;
}

std::string OpenRouterBrain::complete(const std::string& system, const std::string& user, Signal signal) {
  return reply(system, user, signal).text;
}

BrainReply OpenRouterBrain::reply(const std::string& system, const std::string& user, Signal signal) {
  if (trimWhite(apiKey_).empty()) {
    throw ZindraError("brain_missing", "还没有配置脑子：请粘贴 OpenRouter API Key。");
  }
  Json body = Json::object();
  body["model"] = model_;
  body["temperature"] = 0.4;
  body["messages"] = Json::array({Json{{"role", "system"}, {"content", system}}, Json{{"role", "user"}, {"content", user}}});

  HttpRequest request;
  request.method = "POST";
  request.url = openRouterBase() + "/api/v1/chat/completions";
  request.headers = {{"Authorization", "Bearer " + apiKey_},
                     {"Content-Type", "application/json"},
                     {"HTTP-Referer", productWebAddress},
                     {"X-Title", "Zindra"}};
  request.body = compactJson(body);
  request.maxBodyBytes = modelAnswerLimit;
  HttpResponse response = http_.fetch(request, signal);
  if (auto delay = retryAfter(response, retryAfterBound)) {
    waitBeforeRetry(*delay, signal);
    // The second answer stands whatever its status is, so one call sends at most two requests.
    response = http_.fetch(request, signal);
  }

  // Has to come before the general status check, which would otherwise report a 429 as
  // "brain_http".
  if (isRateLimitStatus(response.status)) {
    throw ZindraError("brain_rate_limited",
                      "OpenRouter 正在限流（HTTP " + std::to_string(response.status) + "），请稍后再试。",
                      bodyDetail(response.body));
  }
  if (response.status < 200 || response.status > 299) {
    throw ZindraError("brain_http", "模型调用失败，请检查 OpenRouter Key 或所选模型。", bodyDetail(response.body));
  }
  Json answer;
  try {
    answer = parseJson(response.body);
  } catch (const std::exception&) {
    throw ZindraError("brain_parse", "模型返回不是 JSON。", bodyDetail(response.body));
  }
  const Json& choices = memberOrNull(answer, "choices");
  // The conditional yields a copy, either of the first choice or of an empty object. Binding it to
  // a const reference keeps it alive until reply returns, which `content` relies on because it may
  // point inside.
  const Json& first = choices.is_array() && !choices.empty() ? choices[0] : Json::object();
  const Json& content = memberOrNull(memberOrNull(first, "message"), "content");
  if (!content.is_string() || content.get_ref<const std::string&>().empty()) {
    // A gateway can answer with a 2xx status and still carry an "error" object; its message,
    // redacted, then becomes the detail.
    const Json& message = memberOrNull(memberOrNull(answer, "error"), "message");
    std::optional<std::string> detail;
    if (message.is_string()) detail = bodyDetail(message.get_ref<const std::string&>());
    throw ZindraError("brain_empty", "模型没有返回内容，请换一个 OpenRouter 模型再试。", detail);
  }
  return {content.get<std::string>(), usageOf(answer)};
}

}  // namespace zindra
