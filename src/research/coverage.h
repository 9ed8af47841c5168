#pragma once
// What the data-gathering steps of a run actually reached: per search term
// and window the videos found, per sampled video how far its comments were
// paged and why paging stopped, and the videos left without comments. A
// sample that came back partial says so here instead of passing for whole.
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/records.h"

namespace zindra {

struct WindowCoverage {
  int days = 0;      // 30 or 7
  double videos = 0;  // records the search returned
};

struct TermCoverage {
  std::string term;
  std::string lang;
  // "found", "empty" (nothing in either window), "dropped" (a Malay term that
  // found nothing or failed), "failed" (its search failed the run),
  // "stopped" (the run stopped during it), "notSearched" (the run stopped
  // before it), "off" (switched off in the pack).
  std::string outcome;
  std::vector<WindowCoverage> windows;
  std::optional<std::string> error;  // the failure's line, for "dropped" and "failed"
};

struct VideoCoverage {
  std::string videoId;
  double commentCount = 0;    // what the video states
  double commentsPulled = 0;  // distinct comments fetched
  double commentsKept = 0;    // after the cut to the target
  int pages = 0;              // pages fetched
  // "target" (enough comments), "noMore" (hasMore false), "emptyPage" (a page
  // with no items that still claimed more), "pageCap" (the 40-page cap),
  // "stopped" (the run stopped), "error" (a page failed).
  std::string stopReason;
};

// A peer that turned calls away (429 or 503) during the run, and how far it
// made the run slow down.
struct RateLimitCoverage {
  std::string peer;   // "source" or "model"
  int status = 0;     // the first such answer's
  int answers = 0;    // how many such answers came
  int limitFrom = 0;  // calls in flight at once allowed when the run began
  int limitTo = 0;    // and when it ended
};

struct RunCoverage {
  std::vector<TermCoverage> terms;
  std::vector<VideoCoverage> videos;  // the videos whose comments were paged, in sample order
  std::vector<std::string> pendingVideos;
  std::vector<RateLimitCoverage> rateLimits;  // source first; peers that never refused are left out
};

// Chinese labels for the report and the terminal.
std::string termOutcomeLabel(const std::string& outcome);
std::string stopReasonLabel(const std::string& reason);

// One line: terms searched and what they found, comments pulled against
// those the videos state, pages, why paging stopped, videos left pending,
// and any peer that rate-limited the run.
// Without a label: the terminal says "覆盖：", the report has a heading.
std::string coverageSummary(const RunCoverage& coverage);

// {"terms": [{"term", "lang", "outcome", "windows": [{"days", "videos"}],
// "error"}], "videos": [{"videoId", "commentCount", "commentsPulled",
// "commentsKept", "pages", "stopReason"}], "pendingVideos": [...],
// "rateLimits": [{"peer", "status", "answers", "limitFrom", "limitTo"}]}, the
// last only when a peer rate-limited the run.
Json toJson(const RunCoverage& coverage);
RunCoverage coverageFromJson(const Json& json);

}  // namespace zindra
