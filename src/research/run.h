#pragma once
// A whole research run, and follow-up questions on a finished one.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/brain.h"
#include "core/country.h"
#include "core/json.h"
#include "core/records.h"
#include "core/video_source.h"
#include "research/research_sample.h"
#include "research/run_cost.h"
#include "research/run_limits.h"

namespace zindra {

struct ResearchOptions {
  Country country = Country::MY;
  std::string keyword = {};
  std::optional<WordPack> wordPack = std::nullopt;  // absent: the brain expands the keyword
  VideoSource& source;
  Brain& brain;
  Signal signal = nullptr;
  ProgressFn onProgress = {};  // one event at a time, possibly from the threads of calls in flight
  int videoCount = defaultVideoCount;
  int commentsPerVideo = defaultCommentsPerVideo;
  ModelPricing pricing = {};  // the OpenRouter model and its price, for the run's cost
  // How many calls may be in flight at once at the source and at the model;
  // shared with the HTTP clients that tell them of rate limiting. None: one
  // call after another.
  RunLimits* limits = nullptr;
  // Once the search has found videos: the estimate narrowed to the calls it
  // made and the number of videos found.
  std::function<void(const RunEstimate& estimate, int videos)> onEstimate = {};
};

// Word pack, search, comments, digests and brief. The searches, the comment
// paging of different videos and the digests run up to the limits at once;
// the session is the same whatever order those calls end in (only ids, times
// and durations differ). A failing step degrades and records a gap; every brain and source call carries the signal, and a
// stopped run, wherever the stop caught it, still ends in an incomplete brief
// composed from what it gathered (the brain is not asked again). Once the
// brain has been unavailable twice (see GuardedBrain) it is not called again
// and the brief, too, is composed from the data. The session carries the
// run's evidence: its quotes checked against the comments, what the search
// and comment steps reached, and what it cost beside the estimate made from
// its inputs. Raises a ZindraError (including "no_videos") or a plain error.
ResearchSession runResearch(const ResearchOptions& options);

// The session when a stop left no videos: an incomplete brief from nothing,
// with `gaps`.
ResearchSession briefWithoutVideos(const std::string& country, const std::string& keyword, const WordPack& wordPack,
                                   const std::vector<std::string>& gaps, const std::string& sourceId);

// A new session holding the sample (its gaps are the brief's), the pack the
// search used, and the brief as its first message.
ResearchSession assembleSession(ResearchSample sample, WordPack wordPack, Brief brief, const std::string& sourceId);

extern const char* const followUpPrompt;
extern const char* const followUpDemoRule;

// The follow-up system prompt, with the demo rule for a demo session.
std::string followUpSystemPrompt(const ResearchSession& session);
// What the brain is given to answer from: the brief and the gathered data,
// never the earlier follow-up turns.
Json followUpData(const ResearchSession& session);
std::string followUpUserMessage(const ResearchSession& session, const std::string& question);

// Answers a question from the gathered data and returns the session with the
// question and the answer appended. Every failure is passed on.
ResearchSession askFollowUp(const ResearchSession& session, const std::string& question, Brain& brain,
                            Signal signal = nullptr);

}  // namespace zindra
