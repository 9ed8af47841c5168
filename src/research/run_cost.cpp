/*
 * Meters a run's model and data calls and turns the counts into a cost record and a one-line text.
 * The two wrappers pass each call to the inner brain or source through `timed`, which keeps a
 * shared busy clock running while it is in flight. `runCostOf` then reads the wrappers' counts,
 * clocks and recorded calls, so it gives a run's totals only once the calls have ended. Counters,
 * call list and clocks are atomic or locked, since calls may overlap.
 */
#include "research/run_cost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/text.h"

namespace zindra {

// The cast drops the fraction: 1.9 ms counts as 1.
double millisecondsSince(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

ModelPricing pricedOnce(ModelPricing pricing) {
  if (!pricing.price) return pricing;
  // The outer optional says whether the look-up was made, the inner one whether it found a price,
  // so an unknown price is remembered too. The shared pointer lets copies of the function use one
  // cache.
  auto cache = std::make_shared<std::optional<std::optional<TokenPrice>>>();
  pricing.price = [cache, lookUp = std::move(pricing.price)]() -> std::optional<TokenPrice> {
    if (!*cache) *cache = lookUp();
    return **cache;
  };
  return pricing;
}

void BusyClock::begin() {
  std::lock_guard lock(mutex_);
  // Only the first call in starts a stretch and only the last one out adds it: calls at 0–300 ms
  // and 100–500 ms add 500, not 800.
  if (inFlight_++ == 0) since_ = std::chrono::steady_clock::now();
}

void BusyClock::end() {
  std::lock_guard lock(mutex_);
  if (--inFlight_ == 0) ms_ += millisecondsSince(since_);
}

double BusyClock::ms() const {
  std::lock_guard lock(mutex_);
  // Includes the stretch still open, without closing it.
  return inFlight_ > 0 ? ms_ + millisecondsSince(since_) : ms_;
}

namespace {

// Times one call, also when it fails.
template <typename Call>
auto timed(BusyClock& clock, Call&& call) {
  clock.begin();
  try {
    auto result = call();
    clock.end();
    return result;
  } catch (...) {
    clock.end();
    throw;
  }
}

}  // namespace

std::string MeteredBrain::complete(const std::string& system, const std::string& user, Signal signal) {
  // Goes through `reply`, so the call is recorded there once.
  return reply(system, user, signal).text;
}

BrainReply MeteredBrain::reply(const std::string& system, const std::string& user, Signal signal) {
  Call call;
  try {
    BrainReply answer = timed(clock_, [&] { return inner_.reply(system, user, signal); });
    call.answered = true;
    call.usage = answer.usage;
    // Locked only after the inner call has returned, so calls in flight do not wait for each
    // other.
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    return answer;
  } catch (...) {
    std::lock_guard lock(mutex_);
    // A failed call is kept as unanswered and without usage: it counts as a call but adds no cost.
    calls_.push_back(call);
    throw;
  }
}

std::vector<MeteredBrain::Call> MeteredBrain::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<VideoRecord> MeteredSource::searchVideos(const std::string& keyword, const std::string& region, int count,
                                                     int publishTimeDays, Signal signal) {
  // Counted before the call, so a failed search counts too.
  ++searchCalls_;
  return timed(clock_, [&] { return inner_.searchVideos(keyword, region, count, publishTimeDays, signal); });
}

CommentPage MeteredSource::fetchCommentsPage(const std::string& videoId, const Cursor& cursor, int count,
                                             Signal signal) {
  ++commentPageCalls_;
  return timed(clock_, [&] { return inner_.fetchCommentsPage(videoId, cursor, count, signal); });
}

namespace {

void priceModelCalls(RunCost& cost, const std::vector<MeteredBrain::Call>& calls, const ModelPricing* pricing) {
  if (cost.brain == "demo") {
    cost.modelCostUsd = 0.0;
    cost.modelCostBasis = "free";
    return;
  }
  if (startsWith(cost.brain, "cli:")) {
    cost.modelCostBasis = "notCounted";
    return;
  }
  std::vector<double> costs;
  bool priced = true;
  bool fromCatalogue = false;
  std::optional<std::optional<TokenPrice>> price;  // looked up once, when first needed
  for (const MeteredBrain::Call& call : calls) {
    if (!call.answered) continue;  // a refused call is not billed
    if (!call.usage) {
      // One answer of unknown cost leaves the whole total unset, rather than giving a partial sum.
      priced = false;
      continue;
    }
    if (call.usage->costUsd) {
      costs.push_back(*call.usage->costUsd);
      continue;
    }
    if (!price) price = pricing && pricing->price ? pricing->price() : std::nullopt;
    if (!*price) {
      priced = false;
      continue;
    }
    // 1000 prompt tokens at $0.000001 and 200 completion tokens at $0.000002 give $0.0014.
    costs.push_back(call.usage->promptTokens * (*price)->promptPerToken +
                    call.usage->completionTokens * (*price)->completionPerToken);
    fromCatalogue = true;
  }
  // Added up in a fixed order: calls in flight together end in any order, and
  // the total must not move in its last digits with it.
  std::sort(costs.begin(), costs.end());
  double total = 0;
  for (double one : costs) total += one;
  if (priced) cost.modelCostUsd = total;
  // One catalogue price is enough to make a mixed total "catalogue"; with no answered calls the
  // total is 0 and the basis "gateway".
  cost.modelCostBasis = !priced ? "unknown" : fromCatalogue ? "catalogue" : "gateway";
}

}  // namespace

RunCost runCostOf(const MeteredBrain& brain, const MeteredSource& source, double elapsedMs,
                  const ModelPricing* pricing) {
  RunCost cost;
  cost.brain = brain.id();
  if (cost.brain == "openrouter" && pricing && !pricing->model.empty()) cost.model = pricing->model;
  const std::vector<MeteredBrain::Call> calls = brain.calls();
  cost.modelMs = brain.ms();
  for (const MeteredBrain::Call& call : calls) {
    ++cost.modelCalls;
    if (call.usage) {
      // The totals stay absent until some call reports usage, which keeps "not told" apart from
      // zero.
      cost.promptTokens = cost.promptTokens.value_or(0) + call.usage->promptTokens;
      cost.completionTokens = cost.completionTokens.value_or(0) + call.usage->completionTokens;
    }
  }
  priceModelCalls(cost, calls, pricing);
  cost.source = source.id();
  cost.searchCalls = source.searchCalls();
  cost.commentPageCalls = source.commentPageCalls();
  cost.sourceMs = source.ms();
  cost.dataUsdPerRequest = dataUsdPerRequest(cost.source);
  // 3 searches and 20 comment pages at $0.001 give $0.023.
  if (cost.dataUsdPerRequest) cost.dataCostUsd = (cost.searchCalls + cost.commentPageCalls) * *cost.dataUsdPerRequest;
  cost.elapsedMs = elapsedMs;
  return cost;
}

std::string usdText(std::optional<double> usd) {
  if (!usd || !std::isfinite(*usd)) return "—";
  char buffer[32];
  // Four decimals, so an amount under $0.00005 shows as "$0.0000".
  std::snprintf(buffer, sizeof buffer, "$%.4f", *usd);
  return buffer;
}

std::string secondsText(double ms) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f 秒", ms / 1000);
  return buffer;
}

std::string costSummary(const RunCost& cost) {
  std::string line = "模型 " + std::to_string(cost.modelCalls) + " 次";
  if (cost.promptTokens || cost.completionTokens) {
    line += " · " + jsNumberText(cost.promptTokens.value_or(0)) + "+" + jsNumberText(cost.completionTokens.value_or(0)) +
            " tokens";
  }
  // An unknown cost still shows, as "—"; only an uncounted one is left out.
  if (cost.modelCostBasis != "notCounted") line += " · " + usdText(cost.modelCostUsd);
  line += " · " + secondsText(cost.modelMs) + "；数据 " + std::to_string(cost.searchCalls + cost.commentPageCalls) +
          " 次";
  if (cost.dataCostUsd) line += " · 约 " + usdText(cost.dataCostUsd);
  line += " · " + secondsText(cost.sourceMs) + "；共 " + secondsText(cost.elapsedMs);
  return line;
}

}  // namespace zindra
