/*
 * Takes a keyword through word pack, search, comments, digests and brief, and answers later
 * questions from the finished session. runResearch wraps the brain and source in meters and hands
 * them to runSteps, which fills one ResearchSample, with its list of gaps, step by step.
 * assembleSession then moves the sample and brief into a session, and runResearch adds the checks,
 * coverage and cost. A stop is remembered in a local flag and leads to a brief composed from the
 * data alone. The follow-up functions keep no state and build their prompts from the session they
 * are given.
 */
#include "research/run.h"

#include <algorithm>
#include <chrono>

#include "core/errors.h"
#include "core/helpers.h"
#include "core/prompt_markers.h"
#include "core/text.h"
#include "research/brain_guard.h"
#include "research/brief_writer.h"
#include "research/digest_step.h"
#include "research/progress.h"
#include "research/number_check.h"
#include "research/quote_check.h"
#include "research/sample.h"
#include "research/word_pack.h"

namespace zindra {

namespace {

SessionMessage message(std::string role, std::string content) {
  SessionMessage m;
  m.role = std::move(role);
  m.content = std::move(content);
  return m;
}

std::string noVideosMessage(Country country, const std::string& sourceId) {
  const std::string label = countryLabel(country);
  if (dataModeOf(sourceId) == "demo") return "演示源没有返回" + label + "结果。";
  return "数据源没有返回" + label + "结果，请检查 TikHub Key 或换自定义 MCP。";
}

const char* const stoppedVerdict = "研究中途停止：下面只有已收集到的数据，模型没有写结论。";
const char* const brainGoneVerdict = "模型没有回应：下面只有已收集到的数据，模型没有写结论。";
const char* const brainGoneGap = "模型两次没有回应，之后的步骤改用简版结果";
const char* const brainLimitedVerdict = "模型一直在限流：下面只有已收集到的数据，模型没有写结论。";
const char* const brainLimitedGap = "模型一直在限流，之后的步骤改用简版结果";

// The last step: the brain's brief, or, after a stop or once the brain has
// stopped answering, one composed from the gathered data alone. The brain
// call carries the run's signal, so a stop during it ends it at once.
Brief finalBrief(GuardedBrain& brain, ResearchSample& sample, bool stopped, Signal signal) {
  // Added before either way of composing the brief, since both are handed the sample with its
  // gaps.
  if (brain.gaveUp()) sample.gaps.push_back(brain.rateLimited() ? brainLimitedGap : brainGoneGap);
  if (stopped) return dataOnlyBrief(stoppedVerdict, sample);
  try {
    return writeBrief(brain, sample, signal);
  } catch (const std::exception& error) {
    // Tested before the unavailable case, so a stop during the call is told as a stop and not as a
    // silent model.
    if (isAbort(error)) {
      sample.gaps.push_back("写 brief 时停止");
      return dataOnlyBrief(stoppedVerdict, sample);
    }
    // Anything but a stop or an unavailable brain leaves the run as an exception, and no session
    // is made.
    if (!isUnavailableFailure(error)) throw;
    if (!brain.gaveUp()) sample.gaps.push_back("模型没写成 brief");
    return dataOnlyBrief(brain.rateLimited() ? brainLimitedVerdict : brainGoneVerdict, sample);
  }
}

// The steps of a run over the metered brain and source.
ResearchSession runSteps(const ResearchOptions& options, Brain& meteredBrain, VideoSource& source,
                         RunCoverage& coverage, const RunLimits& limits, ProgressChannel& progress,
                         const std::function<void(std::size_t videos)>& searched) {
  Signal signal = options.signal;
  const std::string sourceId = source.id();
  // One guard serves every step, so failures while expanding words count along with those in the
  // digests and the brief.
  GuardedBrain brain(meteredBrain);
  bool stopped = false;
  ResearchSample sample;
  sample.country = countryCode(options.country);  // records and sources carry the code
  sample.keyword = options.keyword;
  sample.dataMode = dataModeOf(sourceId);
  // An alias, so each gap noted below is already in the sample when the brief is composed.
  std::vector<std::string>& gaps = sample.gaps;
  const ProgressFn onProgress = progress.receiver();

  WordPack pack;
  if (options.wordPack) {
    pack = *options.wordPack;
  } else {
    progress.report("expand", "正在扩词");
    try {
      pack = expandWordPack(sample.keyword, options.country, brain, signal);
    } catch (const std::exception& error) {
      // Set before the stop is looked at, because a stopped session stores this pack too.
      pack = simpleWordPack(sample.keyword, options.country);
      if (isAbort(error)) {
        gaps.push_back("扩词中途停止");
        gaps.push_back("还没搜到视频");
        return briefWithoutVideos(sample.country, sample.keyword, pack, gaps, sourceId);
      }
      gaps.push_back("扩词模型失败，已用简版词包");
    }
  }

  std::vector<VideoRecord>& videos = sample.videos;
  try {
    // With a word pack given in the options, no step has looked at the signal yet. Inside the try,
    // a stop before the search ends the same way as one during it.
    checkAborted(signal);
    auto found = searchSample(source, pack, sample.country, options.videoCount, signal, onProgress, &coverage,
                              &limits.source);
    videos = std::move(found.videos);
    pack = std::move(found.wordPack);
  } catch (const std::exception& error) {
    // The videos are assigned only once the search has returned, so a stop here leaves the list
    // empty and the run ends in the branch below.
    if (!isAbort(error)) throw;
    stopped = true;
    gaps.push_back("搜索中途停止");
  }

  if (videos.empty()) {
    // Finding nothing is an error only when the search ran to its end; after a stop it gives an
    // incomplete session instead.
    if (!stopped) throw ZindraError("no_videos", noVideosMessage(options.country, sourceId));
    gaps.push_back("还没搜到视频");
    return briefWithoutVideos(sample.country, sample.keyword, pack, gaps, sourceId);
  }
  if (!stopped) searched(videos.size());

  auto comments = collectComments(source, videos, options.commentsPerVideo, signal, onProgress, &coverage,
                                  &limits.source);
  sample.commentsByVideo = std::move(comments.commentsByVideo);
  // Read once into a variable, so the gap and the stopped flag agree even if the signal fires in
  // between. The signal may be null.
  const bool raisedAfterComments = signal && signal->fired();
  if (!comments.pending.empty() || raisedAfterComments) {
    // Pending videos alone record a gap but do not count as a stop, so the brain is still asked
    // for the brief. With 20 videos and 12 completed, the gap names 20 and 12.
    stopped = stopped || raisedAfterComments;
    gaps.push_back(std::to_string(videos.size()) + " 条里只完成 " + std::to_string(comments.completed.size()) +
                   " 条评论");
  }

  // Runs even when a stop is already known; its result can raise the flag but never clear it.
  if (digestSample(brain, sample, signal, progress, limits.model)) stopped = true;

  progress.report("brief", stopped ? "正在用不完整数据写 brief" : "正在交叉评论写 brief");
  // Must be done before the sample is moved away: assembleSession does not copy the gaps, so they
  // reach the session only through the brief.
  Brief brief = finalBrief(brain, sample, stopped, signal);
  return assembleSession(std::move(sample), std::move(pack), std::move(brief), sourceId);
}

// The peers that turned calls away, source first.
std::vector<RateLimitCoverage> rateLimitCoverage(const RunLimits& limits) {
  std::vector<RateLimitCoverage> out;
  for (const auto& [peer, limit] : {std::pair<const char*, const PeerLimit*>{"source", &limits.source},
                                    std::pair<const char*, const PeerLimit*>{"model", &limits.model}}) {
    const PeerLimit::Refusals refusals = limit->refusals();
    // A peer that refused nothing gets no entry, so an empty list means that no refusals were
    // counted.
    if (refusals.answers == 0) continue;
    out.push_back({peer, refusals.firstStatus, refusals.answers, limit->initial(), limit->current()});
  }
  return out;
}

// The run's log line when a peer asks it to slow down.
std::string slowdownNotice(const char* peer, int status, int from, int to) {
  return std::string(peer) + "限流（HTTP " + std::to_string(status) + "），同时请求从 " + std::to_string(from) +
         " 减到 " + std::to_string(to);
}

// Tells the progress receiver, while the run lasts, whenever a peer's limit
// drops.
class SlowdownNotices {
 public:
  // The handlers hold a reference to the channel, so the channel must outlive this object.
  SlowdownNotices(RunLimits& limits, ProgressChannel& progress) : limits_(limits) {
    limits_.source.onSlowdown([&progress](int status, int from, int to) {
      progress.notice(slowdownNotice("数据源", status, from, to));
    });
    limits_.model.onSlowdown([&progress](int status, int from, int to) {
      progress.notice(slowdownNotice("模型", status, from, to));
    });
  }
  // The limits may belong to the caller and outlast the run, while the channel is local to it. A
  // handler left in place would call into a destroyed channel at the next slowdown.
  ~SlowdownNotices() {
    limits_.source.onSlowdown({});
    limits_.model.onSlowdown({});
  }
  // Destroying a copy would remove the handlers while the first object still relies on them.
  SlowdownNotices(const SlowdownNotices&) = delete;
  SlowdownNotices& operator=(const SlowdownNotices&) = delete;

 private:
  RunLimits& limits_;
};

}  // namespace

ResearchSession runResearch(const ResearchOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  MeteredBrain brain(options.brain);
  MeteredSource source(options.source);
  RunCoverage coverage;
  ModelPricing pricing = pricedOnce(options.pricing);
  // Holds the run's inputs as asked for, with no price yet. It is kept apart from what the search
  // finds, because the final estimate is made from it.
  EstimateInput planned{brain.id(), source.id(), options.keyword, countryCode(options.country), options.wordPack,
                        options.videoCount, options.commentsPerVideo, std::nullopt};
  // Used when the caller shares no limits. It lives in this frame because the steps hold only a
  // reference.
  RunLimits oneAtATime(1, brain.id());
  RunLimits& limits = options.limits ? *options.limits : oneAtATime;
  ProgressChannel progress(options.onProgress);

  auto searched = [&](std::size_t videos) {
    if (!options.onEstimate) return;
    // A copy takes the price for the narrowed estimate. The price is asked for only with this
    // brain id and a price function; otherwise it stays absent.
    EstimateInput known = planned;
    if (brain.id() == "openrouter" && pricing.price) known.price = pricing.price();
    const int found = static_cast<int>(videos);
    options.onEstimate(estimateAfterSearch(known, source.searchCalls(), found), found);
  };
  ResearchSession session;
  {
    // The block ends the notices as soon as the steps are over, also when they throw.
    SlowdownNotices notices(limits, progress);
    session = runSteps(options, brain, source, coverage, limits, progress, searched);
  }

  // Read after the steps so that refusals from all of them are in, and before the coverage is
  // moved into the session.
  coverage.rateLimits = rateLimitCoverage(limits);
  session.quoteCheck = checkBriefQuotes(session);
  session.numberCheck = checkBriefNumbers(session);
  session.coverage = std::move(coverage);
  // The time is taken here, so it includes the quote and number checks.
  RunCost cost = runCostOf(brain, source, millisecondsSince(started), &pricing);
  if (brain.id() == "openrouter" && pricing.price) planned.price = pricing.price();
  cost.estimate = estimateRun(planned);
  session.runCost = std::move(cost);
  return session;
}

ResearchSession briefWithoutVideos(const std::string& country, const std::string& keyword, const WordPack& wordPack,
                                   const std::vector<std::string>& gaps, const std::string& sourceId) {
  ResearchSample sample;
  sample.country = country;
  sample.keyword = keyword;
  sample.gaps = gaps;
  sample.dataMode = dataModeOf(sourceId);
  // The verdict says the run was stopped, so call this only after a stop.
  Brief brief = dataOnlyBrief(stoppedVerdict, sample);
  return assembleSession(std::move(sample), wordPack, std::move(brief), sourceId);
}

ResearchSession assembleSession(ResearchSample sample, WordPack wordPack, Brief brief, const std::string& sourceId) {
  ResearchSession session;
  session.id = makeId("research");
  session.country = std::move(sample.country);
  session.keyword = std::move(sample.keyword);
  session.wordPack = std::move(wordPack);
  session.videos = std::move(sample.videos);
  session.commentsByVideo = std::move(sample.commentsByVideo);
  session.digests = std::move(sample.digests);
  // The text is copied here, before the next line moves the brief away.
  session.messages.push_back(message("assistant", brief.markdown));
  session.brief = std::move(brief);
  session.dataMode = std::move(sample.dataMode);
  session.sourceId = sourceId;
  return session;
}

// Tells the model not to suggest a new search by default: askFollowUp has a brain but no video
// source, and answers from stored data.
const char* const followUpPrompt =
    "你是 Zindra 同一场研究会话。已经拉过视频和评论，默认不要建议重新搜索。\n"
    "若用户要「只看差评」，从已有评论/摘要里找抱怨、物流、假货、比价、延迟，不要编造没出现过的原句。\n"
    "若用户要换一个国家，说明需要新开一场研究。\n"
    "用中文回答，关键评论保留当地语言原句。";

const char* const followUpDemoRule =
    "这场研究用的是内置演示样本，不是 TikTok 真数据。回答里要点明这一点，不要把假评论写成真实市场结论。";

namespace {

constexpr std::size_t followUpCaptionLimit = 160;
constexpr std::size_t followUpSnippetLimit = 25;

}  // namespace

std::string followUpSystemPrompt(const ResearchSession& session) {
  std::string prompt = followUpPrompt;
  if (isDemoSession(session)) prompt += std::string("\n") + followUpDemoRule;
  return prompt;
}

Json followUpData(const ResearchSession& session) {
  Json videos = Json::array();
  for (const auto& video : session.videos) {
    Json item = Json::object();
    item["id"] = video.id;
    item["title"] = video.title;
    item["caption"] = utf16Prefix(video.caption, followUpCaptionLimit);
    videos.push_back(std::move(item));
  }
  Json digests = Json::array();
  for (const auto& digest : session.digests) digests.push_back(toJson(digest));
  Json snippets = Json::object();
  // Goes by the stored comments, not the video list, so a video without an entry there has no key
  // here, and one with an empty list gets an empty array.
  for (const auto& [videoId, comments] : session.commentsByVideo) {
    Json texts = Json::array();
    // Takes the first comments in stored order and does not shorten them: of 100 comments 25 are
    // sent, of 8 all 8.
    const std::size_t count = std::min(comments.size(), followUpSnippetLimit);
    for (std::size_t i = 0; i < count; ++i) texts.push_back(comments[i].text);
    snippets[videoId] = std::move(texts);
  }

  Json data = Json::object();
  data["country"] = session.country;
  data["keyword"] = session.keyword;
  data["brief"] = session.brief.markdown;
  data["videos"] = std::move(videos);
  data["digests"] = std::move(digests);
  data["commentSnippets"] = std::move(snippets);
  return data;
}

std::string followUpUserMessage(const ResearchSession& session, const std::string& question) {
  return "已有研究数据：\n" + prettyJson(followUpData(session)) + "\n\n" +
         std::string(promptMarkers::followUpQuestion) + question;
}

ResearchSession askFollowUp(const ResearchSession& session, const std::string& question, Brain& brain,
                            Signal signal) {
  // Asked before the session is copied, so a failing call leaves no half-added turn. The caller's
  // session is not changed; both messages go into the copy, question first.
  std::string answer =
      brain.complete(followUpSystemPrompt(session), followUpUserMessage(session, question), signal);
  ResearchSession next = session;
  next.messages.push_back(message("user", question));
  next.messages.push_back(message("assistant", std::move(answer)));
  return next;
}

}  // namespace zindra
