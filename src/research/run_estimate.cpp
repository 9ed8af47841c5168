#include "research/run_estimate.h"

#include <algorithm>
#include <cmath>

#include "core/country.h"
#include "core/helpers.h"
#include "core/text.h"
#include "research/brief_writer.h"
#include "research/digest.h"
#include "research/run_cost.h"
#include "research/sample.h"
#include "research/word_pack.h"

namespace zindra {

namespace {

struct Span {
  double low = 0;
  double high = 0;
};

// Tokens per UTF-16 unit: Latin text and JSON punctuation run at about a
// token per three to four characters, Chinese at about one per character.
constexpr Span tokensPerUnit{0.3, 1.0};
// What the answers usually run to, in tokens.
constexpr Span expansionAnswerTokens{60, 250};
constexpr Span digestAnswerTokens{150, 600};
constexpr Span briefAnswerTokens{500, 1500};
// The data the prompts carry, which is not known before the run.
constexpr Span commentUnits{20, 120};
constexpr Span captionUnits{60, 240};
constexpr Span themeQuoteUnits{20, 120};
constexpr Span themesPerDigest{3, 6};

std::string filler(double units) { return std::string(static_cast<std::size_t>(units), 'x'); }

VideoRecord sampleVideo(double caption) {
  VideoRecord video;
  video.id = "7300000000000000000";
  video.title = filler(40);
  video.caption = filler(caption);
  video.author = filler(12);
  video.playCount = 123456;
  video.likeCount = 12345;
  video.commentCount = 1234;
  return video;
}

double digestPromptUnits(int comments, double commentLength, double caption) {
  std::vector<CommentRecord> sample(static_cast<std::size_t>(comments));
  for (CommentRecord& comment : sample) {
    comment.text = filler(commentLength);
    comment.likeCount = 12;
  }
  return static_cast<double>(utf16Length(digestPrompt) + utf16Length(digestUserMessage(sampleVideo(caption), sample)));
}

// The brief's prompt for `videos` sampled videos, each with a digest of
// `themes` themes (none: the run digested nothing).
double briefPromptUnits(const EstimateInput& input, int videos, double caption, double themes, double quote) {
  ResearchSample sample;
  sample.country = input.country;
  sample.keyword = input.keyword;
  sample.dataMode = dataModeOf(input.sourceId);
  for (int i = 0; i < videos; ++i) {
    sample.videos.push_back(sampleVideo(caption));
    if (themes == 0) continue;
    CommentDigest digest;
    digest.videoId = sample.videos.back().id;
    digest.captionLanguage = "mixed";
    digest.hook = filler(quote);
    for (int t = 0; t < static_cast<int>(themes); ++t) {
      digest.commentThemes.push_back(CommentTheme{filler(8), 5, filler(quote), Json::object()});
      digest.obstacles.push_back(filler(8));
    }
    sample.digests.push_back(std::move(digest));
  }
  return static_cast<double>(utf16Length(briefSystemPrompt(sample.dataMode)) + utf16Length(briefUserMessage(sample)));
}

// A kept Malay term whose first search fails is dropped after that one
// call; any other term is searched in both windows, or the run fails.
int fewestSearchCalls(const WordPack& pack) {
  int calls = 0;
  for (const WordPackTerm& term : pack.terms) {
    if (term.kept) calls += term.lang == "ms" ? 1 : 2;
  }
  return calls;
}

int mostSearchCalls(const WordPack& pack) {
  return 2 * static_cast<int>(
                 std::count_if(pack.terms.begin(), pack.terms.end(), [](const WordPackTerm& t) { return t.kept; }));
}

// What is known of a run's shape: whether the keyword is expanded, the
// search calls and the number of videos whose comments are paged.
struct RunShape {
  bool expands = false;
  int searchCallsLow = 0;
  int searchCallsHigh = 0;
  int videosLow = 0;
  int videosHigh = 0;
};

RunEstimate estimateOf(const EstimateInput& input, const RunShape& shape) {
  const int expansion = shape.expands ? 1 : 0;
  RunEstimate estimate;
  // The smallest run has the brief as its only call after the expansion
  // (its one video had no comments); the largest digests every video.
  estimate.modelCallsLow = expansion + 1;
  estimate.modelCallsHigh = expansion + shape.videosHigh + 1;
  estimate.searchCallsLow = shape.searchCallsLow;
  estimate.searchCallsHigh = shape.searchCallsHigh;
  estimate.commentPageCallsLow = shape.videosLow;
  estimate.commentPageCallsHigh = shape.videosHigh * maxCommentPagesPerVideo;

  const int digestComments = std::min(commentTarget(input.commentsPerVideo), static_cast<int>(digestCommentLimit));
  Span units;
  Span answer;
  if (shape.expands) {
    const double expansion = static_cast<double>(utf16Length(wordPackPrompt) +
                                                 utf16Length(wordPackUserMessage(input.keyword, countryOrRefuse(input.country))));
    units = {expansion, expansion};
    answer = expansionAnswerTokens;
  }
  units.high += shape.videosHigh * digestPromptUnits(digestComments, commentUnits.high, captionUnits.high);
  answer.high += shape.videosHigh * digestAnswerTokens.high;
  units.low += briefPromptUnits(input, shape.videosLow, captionUnits.low, 0, themeQuoteUnits.low);
  units.high += briefPromptUnits(input, shape.videosHigh, captionUnits.high, themesPerDigest.high, themeQuoteUnits.high);
  answer.low += briefAnswerTokens.low;
  answer.high += briefAnswerTokens.high;

  estimate.promptTokensLow = std::round(units.low * tokensPerUnit.low);
  estimate.promptTokensHigh = std::round(units.high * tokensPerUnit.high);
  estimate.completionTokensLow = answer.low;
  estimate.completionTokensHigh = answer.high;

  if (input.brainId == "demo") {
    estimate.modelCostLowUsd = estimate.modelCostHighUsd = 0.0;
  } else if (input.price && !startsWith(input.brainId, "cli:")) {
    estimate.modelCostLowUsd = estimate.promptTokensLow * input.price->promptPerToken +
                               estimate.completionTokensLow * input.price->completionPerToken;
    estimate.modelCostHighUsd = estimate.promptTokensHigh * input.price->promptPerToken +
                                estimate.completionTokensHigh * input.price->completionPerToken;
  }
  if (auto perRequest = dataUsdPerRequest(input.sourceId)) {
    estimate.dataCostLowUsd = (estimate.searchCallsLow + estimate.commentPageCallsLow) * *perRequest;
    estimate.dataCostHighUsd = (estimate.searchCallsHigh + estimate.commentPageCallsHigh) * *perRequest;
  }
  return estimate;
}

}  // namespace

std::optional<double> dataUsdPerRequest(const std::string& sourceId) {
  if (sourceId == "tikhub") return tikhubUsdPerRequest;
  if (sourceId == "mock") return 0.0;
  return std::nullopt;
}

RunEstimate estimateRun(const EstimateInput& input) {
  RunShape shape;
  shape.expands = !input.wordPack.has_value();
  if (shape.expands) {
    // The expanded pack always holds the keyword itself, and keeps at most
    // maxKeptTerms terms whatever the brain answers.
    shape.searchCallsLow = 2;
    shape.searchCallsHigh = 2 * static_cast<int>(maxKeptTerms);
  } else {
    shape.searchCallsLow = fewestSearchCalls(*input.wordPack);
    shape.searchCallsHigh = mostSearchCalls(*input.wordPack);
  }
  shape.videosHigh = std::max(input.videoCount, 0);
  shape.videosLow = std::min(shape.videosHigh, 1);
  return estimateOf(input, shape);
}

RunEstimate estimateAfterSearch(const EstimateInput& input, int searchCalls, int videos) {
  RunShape shape;
  shape.expands = !input.wordPack.has_value();
  shape.searchCallsLow = shape.searchCallsHigh = searchCalls;
  shape.videosLow = shape.videosHigh = std::max(videos, 0);
  return estimateOf(input, shape);
}

std::string estimateSummary(const RunEstimate& e) {
  auto range = [](double low, double high) {
    return low == high ? jsNumberText(low) : jsNumberText(low) + "–" + jsNumberText(high);
  };
  auto costRange = [](std::optional<double> low, std::optional<double> high) {
    if (!low || !high) return std::string("价格未知");
    return "约 " + (*low == *high ? usdText(low) : usdText(low) + "–" + usdText(high));
  };
  return "模型 " + range(e.modelCallsLow, e.modelCallsHigh) + " 次 · " +
         range(e.promptTokensLow + e.completionTokensLow, e.promptTokensHigh + e.completionTokensHigh) + " tokens · " +
         costRange(e.modelCostLowUsd, e.modelCostHighUsd) + "；数据 " +
         range(e.searchCallsLow + e.commentPageCallsLow, e.searchCallsHigh + e.commentPageCallsHigh) + " 次 · " +
         costRange(e.dataCostLowUsd, e.dataCostHighUsd);
}

}  // namespace zindra
