#pragma once
// What a run cost: every model call and every data-source call counted and
// timed through wrappers around the run's brain and source, the model's
// tokens and price where the back end tells them, and the data's price where
// it is known.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/brain.h"
#include "core/json.h"
#include "core/video_source.h"
#include "research/run_estimate.h"

namespace zindra {

// The chosen model and a look-up of its price, asked at most once and only
// when an answer's usage does not state its cost, or for an estimate.
struct ModelPricing {
  std::string model;
  std::function<std::optional<TokenPrice>()> price;
};

// The same pricing with its look-up made at most once, however often asked.
ModelPricing pricedOnce(ModelPricing pricing);

// The time during which at least one of a peer's calls was in flight: with
// several calls at once, the wall time they took together, not the sum of
// their durations.
class BusyClock {
 public:
  void begin();
  void end();
  double ms() const;

 private:
  mutable std::mutex mutex_;
  int inFlight_ = 0;
  std::chrono::steady_clock::time_point since_;
  double ms_ = 0;
};

// The wrappers may be called from several threads at once; each call is
// counted once.
class MeteredBrain : public Brain {
 public:
  explicit MeteredBrain(Brain& inner) : inner_(inner) {}
  std::string id() const override { return inner_.id(); }
  std::string complete(const std::string& system, const std::string& user, Signal signal) override;
  BrainReply reply(const std::string& system, const std::string& user, Signal signal) override;

  struct Call {
    bool answered = false;
    std::optional<TokenUsage> usage;
  };
  // In the order the calls ended.
  std::vector<Call> calls() const;
  double ms() const { return clock_.ms(); }

 private:
  Brain& inner_;
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  BusyClock clock_;
};

class MeteredSource : public VideoSource {
 public:
  explicit MeteredSource(VideoSource& inner) : inner_(inner) {}
  std::string id() const override { return inner_.id(); }
  std::vector<VideoRecord> searchVideos(const std::string& keyword, const std::string& region, int count,
                                        int publishTimeDays, Signal signal) override;
  CommentPage fetchCommentsPage(const std::string& videoId, const Cursor& cursor, int count, Signal signal) override;

  int searchCalls() const { return searchCalls_; }
  int commentPageCalls() const { return commentPageCalls_; }
  double ms() const { return clock_.ms(); }

 private:
  VideoSource& inner_;
  std::atomic<int> searchCalls_{0};
  std::atomic<int> commentPageCalls_{0};
  BusyClock clock_;
};

// Totals of the metered calls. `pricing` is consulted only for an answer
// whose usage carries tokens but no cost.
RunCost runCostOf(const MeteredBrain& brain, const MeteredSource& source, double elapsedMs,
                  const ModelPricing* pricing);

// "$0.0123"; "—" when absent.
std::string usdText(std::optional<double> usd);
// "1.2 秒" for a duration in milliseconds.
std::string secondsText(double ms);
// One line: model calls, tokens, cost and time; data calls, cost and time;
// the whole run's time. The estimate has its own line (estimateSummary).
// Without a label: the terminal says "花费：", the report "本次花费".
std::string costSummary(const RunCost& cost);

// Milliseconds since `start`, whole.
double millisecondsSince(std::chrono::steady_clock::time_point start);

}  // namespace zindra
