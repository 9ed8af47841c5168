/*
 * Picks the one-sided obstacle themes out of a comparison, puts them to a model in one call and
 * joins the pairs it names. The pairedBy mark of an obstacle decides which side's list it enters.
 * The estimate and the real call build the same message from the comparison, so an estimate holds
 * only while the comparison is unchanged. Two summary functions turn the estimate and the counted
 * cost into one line of text.
 */
#include "report/theme_pairing.h"

#include <cmath>
#include <cstdio>

#include "core/helpers.h"
#include "core/text.h"

namespace zindra {

const char* const themePairingPrompt =
    "你是 Zindra 的主题配对助手。两场 TikTok 评论研究各有几条购买障碍主题只在一边出现。"
    "找出两边说的是同一件事、只是说法不同的主题，比如「东马运费」和「运费太贵」。\n"
    "只返回 JSON 对象，不要 markdown 围栏：{\"pairs\":[{\"a\":\"A 边主题原文\",\"b\":\"B 边主题原文\"}]}\n"
    "硬规则：\n"
    "1. a 必须是 A 边列表里的原文，b 必须是 B 边列表里的原文，一字不改。\n"
    "2. 每个主题最多配一次。拿不准就不配。\n"
    "3. 没有可配的就返回 {\"pairs\":[]}。";

namespace {

Json sideThemes(const ComparisonModel& model, const char* pairedBy, const ComparedRun& run) {
  Json themes = Json::array();
  for (const ThemePair& pair : model.obstacles) {
    if (pair.pairedBy == pairedBy) themes.push_back(pair.theme);
  }
  return Json{{"label", run.label}, {"themes", std::move(themes)}};
}

// Tokens per UTF-16 unit of the prompt, and of the answer: a short JSON list.
constexpr double tokensPerUnitLow = 0.3;
constexpr double tokensPerUnitHigh = 1.0;
constexpr double answerTokensLow = 20;
constexpr double answerTokensHigh = 300;

std::string secondsText(double ms) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f 秒", ms / 1000);
  return buffer;
}

}  // namespace

std::string themePairingUserMessage(const ComparisonModel& model) {
  return prettyJson(Json{{"a", sideThemes(model, "onlyA", model.a)}, {"b", sideThemes(model, "onlyB", model.b)}});
}

// pairThemesWithBrain does not ask this itself, so a caller that skips it can spend a call on an
// empty list.
bool themePairingOffered(const ComparisonModel& model) {
  return model.pairing.unpairedA > 0 && model.pairing.unpairedB > 0;
}

PairingEstimate estimateThemePairing(const ComparisonModel& model, const std::string& brainId,
                                     std::optional<TokenPrice> price) {
  // The instructions count as well as the themes. With 1000 units in all, the range is 300 + 20 =
  // 320 to 1000 + 300 = 1300 tokens.
  const double units =
      static_cast<double>(utf16Length(themePairingPrompt) + utf16Length(themePairingUserMessage(model)));
  PairingEstimate estimate;
  estimate.tokensLow = std::round(units * tokensPerUnitLow) + answerTokensLow;
  estimate.tokensHigh = std::round(units * tokensPerUnitHigh) + answerTokensHigh;
  // The demo brain costs a known 0. A CLI, or a model without a price, leaves both costs absent,
  // which the summary shows as an unknown price.
  if (brainId == "demo") {
    estimate.costLowUsd = estimate.costHighUsd = 0.0;
  } else if (price && !startsWith(brainId, "cli:")) {
    // Prompt and answer tokens have separate prices, so the total in tokensLow cannot be used
    // here.
    estimate.costLowUsd = std::round(units * tokensPerUnitLow) * price->promptPerToken +
                          answerTokensLow * price->completionPerToken;
    estimate.costHighUsd = std::round(units * tokensPerUnitHigh) * price->promptPerToken +
                           answerTokensHigh * price->completionPerToken;
  }
  return estimate;
}

std::string pairingEstimateSummary(const PairingEstimate& estimate) {
  std::string line = "模型 1 次 · 约 " + jsNumberText(estimate.tokensLow) + "–" + jsNumberText(estimate.tokensHigh) +
                     " tokens · ";
  if (!estimate.costLowUsd || !estimate.costHighUsd) return line + "价格未知";
  // Equal bounds, such as the demo's two zeros, are shown as one figure instead of a range.
  if (*estimate.costLowUsd == *estimate.costHighUsd) return line + "约 " + usdText(estimate.costLowUsd);
  return line + "约 " + usdText(estimate.costLowUsd) + "–" + usdText(estimate.costHighUsd);
}

std::string pairingCostSummary(const RunCost& cost) {
  std::string line = "模型 " + std::to_string(cost.modelCalls) + " 次";
  // One reported count is enough to show the pair; the other then reads as 0.
  if (cost.promptTokens || cost.completionTokens) {
    line += " · " + jsNumberText(cost.promptTokens.value_or(0)) + "+" + jsNumberText(cost.completionTokens.value_or(0)) +
            " tokens";
  }
  if (cost.modelCostBasis != "notCounted") line += " · " + usdText(cost.modelCostUsd);
  return line + " · " + secondsText(cost.modelMs);
}

int pairThemesWithBrain(ComparisonModel& model, Brain& brain, Signal signal) {
  const std::string answer = brain.complete(themePairingPrompt, themePairingUserMessage(model), signal);
  const Json reply = extractJsonObject(answer);
  const Json& pairs = memberOrNull(reply, "pairs");
  // An object without a pairs array counts as nothing joined, not as a failure.
  if (!pairs.is_array()) return 0;
  int joined = 0;
  for (const Json& pair : pairs) {
    const Json& a = memberOrNull(pair, "a");
    const Json& b = memberOrNull(pair, "b");
    // Anything but two texts naming one-sided themes of their sides is
    // passed over: the brain may not invent or reuse a theme.
    if (a.is_string() && b.is_string() && joinThemes(model, a.get<std::string>(), b.get<std::string>())) ++joined;
  }
  return joined;
}

}  // namespace zindra
