/*
 * Runs a whole research run and its follow-up questions against a fake brain and a fake source,
 * then checks the session that comes back. World holds the fakes, the cancel token and the
 * progress log that one run shares; scripts and hooks go in before run(), because they act during
 * that call. The word pack feeds the searches, then come comments, digests and the brief, and what
 * fell short on the way is expected in brief.gaps. A stop must still give a session, while certain
 * source and brief failures must throw. The follow-up tests start from a hand-built session
 * instead.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/helpers.h"
#include "core/http.h"
#include "research/run.h"
#include "research_fakes.h"

namespace zindra {
namespace {

using testing::BrainCall;
using testing::FakeBrain;
using testing::FakeSource;
using testing::ProgressLog;
using testing::term;
using testing::video;

// Gap texts are compared whole and in list order, so a changed word in the product breaks these
// tests. When a run has several gaps, the earlier step's gap comes first.
const std::string searchGap = "搜索中途停止";
const std::string noVideoGap = "还没搜到视频";
const std::string digestGap = "摘要中途停止，部分用了简版摘要";
const std::string expandGap = "扩词模型失败，已用简版词包";

// Ten videos found by the first term, v0 strongest, 40 comments each.
struct World {
  explicit World(std::string sourceId = "tikhub") : source(std::move(sourceId)) {
    for (int i = 0; i < 10; ++i) {
      const std::string id = "v" + std::to_string(i);
      // The key is the keyword and the window in days. Only the 7-day list is filled, so the
      // 30-day search and the second term, fryer, find nothing. Plays fall from 10000 for v0 to
      // 1000 for v9, which fixes the order of the session's videos and digests.
      source.results[{"空气炸锅", 7}].push_back(video(id, (10 - i) * 1000));
      source.comments[id] = testing::manyComments(id, 40);
    }
  }

  // With givePack false the option stays empty, and the run first asks the brain for a pack
  // through the "wordPack" script. The options refer to this World's own fakes and token, so a
  // test can read their logs once the call returns.
  ResearchSession run(bool givePack = true) {
    std::optional<WordPack> given;
    if (givePack) given = pack;
    return runResearch(ResearchOptions{.country = Country::MY,
                                       .keyword = "空气炸锅",
                                       .wordPack = given,
                                       .source = source,
                                       .brain = brain,
                                       .signal = &token,
                                       .onProgress = progress.receiver()});
  }

  // The signal the brief was written with; fails the test when there was no brief call.
  Signal briefSignal() const {
    // EXPECT_EQ reports a mismatch but does not leave the function, so the return has to cope with
    // an empty list itself. The null it gives then also fails the caller's comparison with &token.
    auto calls = brain.callsOf("brief");
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? nullptr : calls[0].signal;
  }

  // After a stop the brain is not asked for the brief: it is composed from
  // the gathered data and says so.
  void expectBriefFromDataAlone(const ResearchSession& session) const {
    EXPECT_TRUE(brain.callsOf("brief").empty());
    EXPECT_TRUE(session.brief.incomplete);
    EXPECT_NE(session.brief.markdown.find("研究中途停止"), std::string::npos) << session.brief.markdown;
    // The brief doubles as the session's first chat message, so both must hold the same text.
    EXPECT_EQ(session.messages[0].content, session.brief.markdown);
  }

  FakeBrain brain;
  FakeSource source;
  ProgressLog progress;
  CancelToken token;
  WordPack pack = testing::pack("MY", {term("空气炸锅", "zh"), term("fryer", "en")});
};

TEST(ResearchRun, CompleteRunGivesACompleteSession) {
  World world;
  ResearchSession session = world.run();

  EXPECT_TRUE(session.brief.gaps.empty());
  EXPECT_FALSE(session.brief.incomplete);
  // The signal is compared by address: the brief call must carry the run's own token, or a stop
  // during writing could not reach it.
  EXPECT_EQ(world.briefSignal(), &world.token);
  EXPECT_TRUE(startsWith(session.id, "research_"));
  EXPECT_EQ(session.country, "MY");
  EXPECT_EQ(session.keyword, "空气炸锅");
  EXPECT_EQ(session.dataMode, "live");
  EXPECT_EQ(session.sourceId, "tikhub");
  // The term fryer finds nothing in either window, yet the stored pack equals the given one. Being
  // dropped for an empty result is for Malay terms; an English term stays kept.
  EXPECT_EQ(toJson(session.wordPack), toJson(world.pack));
  ASSERT_EQ(session.videos.size(), 10u);
  EXPECT_EQ(session.videos[0].id, "v0");
  EXPECT_EQ(session.commentsByVideo.size(), 10u);
  ASSERT_EQ(session.digests.size(), 10u);
  EXPECT_EQ(session.digests[9].videoId, "v9");
  EXPECT_EQ(session.digests[9].hook, "brain hook");
  ASSERT_EQ(session.messages.size(), 1u);
  EXPECT_EQ(session.messages[0].role, "assistant");
  EXPECT_EQ(session.messages[0].content, session.brief.markdown);
  EXPECT_FALSE(session.brief.markdown.empty());

  // Each phase shows up once here although a phase can report many times, as the two search terms
  // and the per-video counts do. The list therefore gives the order of the steps, not the number
  // of events.
  EXPECT_EQ(world.progress.phases(), (std::vector<std::string>{"search", "comments", "digest", "brief"}));
  const auto messages = world.progress.messages();
  EXPECT_EQ(messages.back(), "正在交叉评论写 brief");
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "正在写评论摘要，已写完 10/10 条"), 1);
  // Comparing has_value() with perVideo checks both directions: the two steps that go video by
  // video must carry counts, and the search and brief events must not.
  for (const auto& e : world.progress.events) {
    const bool perVideo = e.phase == "comments" || e.phase == "digest";
    EXPECT_EQ(e.current.has_value(), perVideo) << e.message;
    EXPECT_EQ(e.total.has_value(), perVideo) << e.message;
  }
}

TEST(ResearchRun, ExpandsTheKeywordWhenNoPackIsGiven) {
  World world;
  world.brain.scripts["wordPack"] = [](const BrainCall&, int) {
    return std::string(R"({"terms":[{"term":"air fryer","lang":"en"},{"term":"penggoreng","lang":"ms"}]})");
  };
  ResearchSession session = world.run(false);
  EXPECT_EQ(world.progress.events.front().phase, "expand");
  EXPECT_EQ(world.progress.events.front().message, "正在扩词");
  // The model gave two terms but the pack has three. The keyword itself is searched too, as the
  // first term; without it nothing would be found, since the fake source has results for no other
  // word.
  ASSERT_EQ(session.wordPack.terms.size(), 3u);
  EXPECT_EQ(session.wordPack.terms[1].term, "air fryer");
  // The Malay term found nothing, so the stored pack shows it dropped.
  EXPECT_FALSE(session.wordPack.terms[2].kept);
  EXPECT_FALSE(session.brief.incomplete);
}

TEST(ResearchRun, FailedExpansionFallsBackAndMakesTheBriefIncomplete) {
  World world;
  // The answer is not JSON, so the pack cannot be read. The run goes on with a two-term pack, the
  // keyword and the keyword plus the country's English name.
  world.brain.scripts["wordPack"] = [](const BrainCall&, int) { return std::string("不是 JSON"); };
  ResearchSession session = world.run(false);
  ASSERT_EQ(session.wordPack.terms.size(), 2u);
  EXPECT_EQ(session.wordPack.terms[1].term, "空气炸锅 Malaysia");
  // Unlike one failed digest, a failed expansion is recorded as a gap, so the brief counts as
  // incomplete even though all ten videos were found and digested.
  EXPECT_EQ(session.brief.gaps, (std::vector<std::string>{expandGap}));
  EXPECT_TRUE(session.brief.incomplete);
  EXPECT_EQ(session.digests.size(), 10u);
}

TEST(ResearchRun, StopDuringExpansionStillWritesABriefFromNothing) {
  World world;
  world.brain.scripts["wordPack"] = [&world](const BrainCall&, int) -> std::string {
    // The signal is raised from inside the model call, so the stop arrives while expansion is in
    // flight rather than between steps.
    testing::fireAndAbort(world.token);
    return "";
  };
  ResearchSession session = world.run(false);
  EXPECT_TRUE(world.source.searches.empty());
  // The stop is named after the step it hit, so the search gap is absent here. The pack still
  // holds the keyword as its first term, which leaves the session usable without any answer from
  // the model.
  EXPECT_EQ(session.brief.gaps, (std::vector<std::string>{"扩词中途停止", noVideoGap}));
  EXPECT_EQ(session.wordPack.terms[0].term, "空气炸锅");
  world.expectBriefFromDataAlone(session);
}

TEST(ResearchRun, NothingFoundIsAnError) {
  // The message depends on the source id and the country: "mock" gets the short demo text, while
  // "tikhub" and "custom" share the one that suggests checking the key or changing the source.
  struct Case {
    std::string sourceId;
    std::string country;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"mock", "MY", "演示源没有返回马来西亚结果。"},
      {"tikhub", "SG", "数据源没有返回新加坡结果，请检查 TikHub Key 或换自定义 MCP。"},
      {"custom", "MY", "数据源没有返回马来西亚结果，请检查 TikHub Key 或换自定义 MCP。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sourceId);
    FakeBrain brain;
    FakeSource source(c.sourceId);
    try {
      // No signal is passed, so an empty result cannot be put down to a stop. That is the
      // difference from the stop tests, where finding no video still yields a brief.
      runResearch(ResearchOptions{.country = countryOrRefuse(c.country),
                                  .keyword = "空气炸锅",
                                  .wordPack = testing::pack(c.country, {term("空气炸锅", "zh")}),
                                  .source = source,
                                  .brain = brain});
      FAIL() << "expected no_videos";
    } catch (const ZindraError& e) {
      EXPECT_EQ(e.code(), "no_videos");
      EXPECT_EQ(e.message(), c.message);
    }
    // The pack is given and the run ends after the search, so there is no reason to call the model
    // even once.
    EXPECT_TRUE(brain.calls.empty());
  }
}

TEST(ResearchRun, StopBeforeAnyVideoStillWritesABrief) {
  {
    SCOPED_TRACE("signal already raised when the run began");
    World world;
    world.token.fire();
    ResearchSession session = world.run();
    EXPECT_TRUE(world.source.searches.empty());
    EXPECT_EQ(session.brief.gaps, (std::vector<std::string>{searchGap, noVideoGap}));
    EXPECT_TRUE(session.brief.incomplete);
    EXPECT_TRUE(session.videos.empty());
    EXPECT_TRUE(session.digests.empty());
    world.expectBriefFromDataAlone(session);
    // With no videos the brief is composed without a progress event of its own. The next case
    // shows the same: its only phase is "search".
    EXPECT_EQ(world.progress.phases(), std::vector<std::string>{});
    EXPECT_EQ(session.messages[0].content, session.brief.markdown);
  }
  {
    SCOPED_TRACE("stopped inside the first search call, after a Malay term was dropped");
    World world;
    // The Malay term must come first, so that it has already been searched in vain when the next
    // term is stopped. In the reverse order there would be no mark to undo.
    world.pack = testing::pack("MY", {term("periuk", "ms"), term("空气炸锅", "zh")});
    world.source.beforeSearch = [&world](const testing::SearchCall& call, int) {
      if (call.keyword == "空气炸锅") testing::fireAndAbort(world.token);
    };
    ResearchSession session = world.run();
    EXPECT_EQ(session.brief.gaps, (std::vector<std::string>{searchGap, noVideoGap}));
    // The pack is the one from before the search, Malay mark and all undone.
    EXPECT_TRUE(session.wordPack.terms[0].kept);
    EXPECT_FALSE(session.wordPack.terms[0].droppedReason.has_value());
    EXPECT_EQ(world.progress.phases(), std::vector<std::string>{"search"});
    world.expectBriefFromDataAlone(session);
  }
}

TEST(ResearchRun, StopInALaterSearchKeepsEarlierVideosWithoutComments) {
  World world;
  world.source.beforeSearch = [&world](const testing::SearchCall& call, int) {
    if (call.keyword == "fryer") testing::fireAndAbort(world.token);
  };
  ResearchSession session = world.run();
  // The first term's ten videos survive because the stop hit a later term's search. The search
  // step therefore leaves no gap, and the shortfall appears at the comments step, which fetches no
  // page at all.
  EXPECT_EQ(session.videos.size(), 10u);
  EXPECT_TRUE(session.commentsByVideo.empty());
  EXPECT_TRUE(session.digests.empty());
  EXPECT_TRUE(world.source.pages.empty());
  EXPECT_EQ(session.brief.gaps, (std::vector<std::string>{"10 条里只完成 0 条评论"}));
  world.expectBriefFromDataAlone(session);
  EXPECT_EQ(world.progress.messages().back(), "正在用不完整数据写 brief");
}

TEST(ResearchRun, StopWhileCollectingCommentsFallsBackOnTheNextDigest) {
  World world;
  world.source.beforePage = [&world](const std::string& videoId, int) {
    // The stop comes with v2's first page, so v0 and v1 are complete and v2 has nothing to keep.
    // That gives the 2 in "10 条里只完成 2 条评论".
    if (videoId == "v2") testing::fireAndAbort(world.token);
  };
  ResearchSession session = world.run();
  EXPECT_EQ(session.commentsByVideo.size(), 2u);
  EXPECT_EQ(session.brief.gaps, (std::vector<std::string>{"10 条里只完成 2 条评论", digestGap}));
  // Two videos have comments but only one digest is made. The signal is already raised, so v0 gets
  // the simple digest built from its comments, without a model call, and the step ends before v1.
  ASSERT_EQ(session.digests.size(), 1u);
  EXPECT_EQ(session.digests[0].videoId, "v0");
  EXPECT_EQ(session.digests[0].commentThemes[0].theme, "评论原句");
  EXPECT_TRUE(world.brain.callsOf("digest").empty());
  world.expectBriefFromDataAlone(session);
  // No "digest" phase is reported when the stop came before that step, although one fallback
  // digest was written.
  EXPECT_EQ(world.progress.phases(), (std::vector<std::string>{"search", "comments", "brief"}));
}

TEST(ResearchRun, StopWhileDigestingKeepsEarlierDigests) {
  World world;
  world.brain.scripts["digest"] = [&world](const BrainCall&, int index) -> std::string {
    // The index counts from 0, so the stop hits the second digest call, the one for v1.
    if (index == 1) testing::fireAndAbort(world.token);
    return R"({"hook":"brain hook"})";
  };
  ResearchSession session = world.run();
  ASSERT_EQ(session.digests.size(), 2u);
  EXPECT_EQ(session.digests[0].hook, "brain hook");
  EXPECT_EQ(session.digests[1].videoId, "v1");
  // The interrupted video is not lost: its digest falls back to the video title as hook and to
  // original comments as theme. The videos after it, v2 to v9, get no digest.
  EXPECT_EQ(session.digests[1].hook, "title v1");
  EXPECT_EQ(session.digests[1].commentThemes[0].theme, "评论原句");
  EXPECT_EQ(session.brief.gaps, (std::vector<std::string>{digestGap}));
  EXPECT_EQ(session.commentsByVideo.size(), 10u);
  EXPECT_EQ(world.brain.callsOf("digest").size(), 2u);
  world.expectBriefFromDataAlone(session);
}

TEST(ResearchRun, StopWhileWritingTheBriefKeepsEverythingGathered) {
  World world;
  world.brain.scripts["brief"] = [&world](const BrainCall& call, int) -> std::string {
    EXPECT_EQ(call.signal, &world.token);
    testing::fireAndAbort(world.token);
    return "{}";
  };
  // expectBriefFromDataAlone does not fit here, because the brain was asked for the brief once
  // before the stop. The text must still be composed from the data, which the sample total in the
  // markdown shows.
  ResearchSession session = world.run();
  EXPECT_EQ(session.brief.gaps, (std::vector<std::string>{"写 brief 时停止"}));
  EXPECT_TRUE(session.brief.incomplete);
  EXPECT_EQ(session.videos.size(), 10u);
  EXPECT_EQ(session.digests.size(), 10u);
  EXPECT_NE(session.brief.markdown.find("研究中途停止"), std::string::npos);
  EXPECT_NE(session.brief.markdown.find("样本合计"), std::string::npos) << session.brief.markdown;
}

TEST(ResearchRun, ABrainThatTimesOutTwiceIsNotCalledAgain) {
  const std::string silentGap = "模型两次没有回应，之后的步骤改用简版结果";
  // fail throws the error the digest call ends with, gap is the single entry expected in
  // brief.gaps, and verdict is wording the composed brief must contain.
  struct Case {
    std::string name;
    std::function<void()> fail;
    std::string gap;
    std::string verdict;
  };
  const std::vector<Case> cases = {
      {"model call past its time limit",
       [] { throw HttpError("error sending request for url (x)", HttpError::Cause::timeLimit); }, silentGap,
       "模型没有回应"},
      {"local CLI killed at its limit", [] { throw ZindraError("brain_cli", "本机 CLI 超时。"); }, silentGap,
       "模型没有回应"},
      // A model that keeps turning calls away is rate limiting, and is named so.
      {"still rate-limited after the retry",
       [] { throw ZindraError("brain_rate_limited", "OpenRouter 正在限流（HTTP 429），请稍后再试。"); },
       "模型一直在限流，之后的步骤改用简版结果", "模型一直在限流"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.brain.scripts["digest"] = [&c](const BrainCall&, int) -> std::string {
      c.fail();
      // c.fail() throws in every case, so this return is not reached; it is there because the
      // lambda promises a string.
      return "";
    };
    ResearchSession session = world.run();
    // Two calls ran into the limit; the eight other digests and the brief
    // fell back without calling.
    EXPECT_EQ(world.brain.calls.size(), 2u);
    ASSERT_EQ(session.digests.size(), 10u);
    EXPECT_EQ(session.digests[9].commentThemes[0].theme, "评论原句");
    EXPECT_EQ(session.brief.gaps, (std::vector<std::string>{c.gap}));
    EXPECT_TRUE(session.brief.incomplete);
    EXPECT_NE(session.brief.markdown.find(c.verdict), std::string::npos);
    // The comparison works both ways: the words for a silent model must appear in the two timeout
    // cases and must be absent when the model was rate limiting.
    EXPECT_EQ(session.brief.markdown.find("两次没有回应") != std::string::npos, c.gap == silentGap);
  }
}

TEST(ResearchRun, VideoWithoutCommentsGetsNoDigest) {
  World world;
  // The video stays in the search results and only loses its comments, so the run still has ten
  // videos but nine to digest.
  world.source.comments["v3"].clear();
  ResearchSession session = world.run();
  EXPECT_EQ(session.brief.gaps, (std::vector<std::string>{"10 条里只完成 9 条评论"}));
  EXPECT_TRUE(session.brief.incomplete);
  EXPECT_EQ(session.digests.size(), 9u);
  // A video without comments has no entry at all, so the lookup gives null rather than an empty
  // list.
  EXPECT_EQ(commentsOf(session.commentsByVideo, "v3"), nullptr);
  const auto messages = world.progress.messages();
  // The digests are counted among the videos that have comments.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "正在写评论摘要，已写完 9/9 条"), 1);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "正在拉评论，已拉完 10/10 条视频"), 1);
  // Not a stop: the brief may still be cancelled.
  EXPECT_EQ(world.briefSignal(), &world.token);
  EXPECT_EQ(messages.back(), "正在交叉评论写 brief");
}

TEST(ResearchRun, FailedDigestFallsBackWithoutGap) {
  World world;
  world.brain.scripts["digest"] = [](const BrainCall&, int index) -> std::string {
    // Digests follow the order of the videos, so the call with index 4 belongs to v4. This is one
    // ordinary failure: the next call goes to the model again, and no gap is recorded.
    if (index == 4) throw ZindraError("brain_http", "模型请求失败");
    return R"({"hook":"brain hook"})";
  };
  ResearchSession session = world.run();
  ASSERT_EQ(session.digests.size(), 10u);
  EXPECT_EQ(session.digests[4].commentThemes[0].theme, "评论原句");
  EXPECT_EQ(session.digests[5].hook, "brain hook");
  EXPECT_TRUE(session.brief.gaps.empty());
  EXPECT_FALSE(session.brief.incomplete);
}

TEST(ResearchRun, FailuresWithoutFallbackEndTheRun) {
  {
    World world;
    world.source.beforeSearch = [](const testing::SearchCall& call, int) {
      // The first term has already found ten videos by now, but an error from the source is not
      // treated like a stop: the run throws instead of going on with what it has.
      if (call.keyword == "fryer") throw ZindraError("mcp_http", "数据源请求失败");
    };
    EXPECT_THROW(world.run(), ZindraError);
    EXPECT_TRUE(world.brain.calls.empty());
  }
  {
    World world;
    world.source.beforePage = [](const std::string& videoId, int) {
      // The comments of v0 to v4 are already in hand when this fails, and they are given up with
      // the run. The error comes before the first digest, so the brain is never called.
      if (videoId == "v5") throw ZindraError("mcp_call", "评论工具失败");
    };
    EXPECT_THROW(world.run(), ZindraError);
    EXPECT_TRUE(world.brain.calls.empty());
  }
  {
    World world;
    // An unreadable brief is not replaced by one composed from the data. Only the word pack and
    // the digests fall back on a bad answer, while a brief the model got wrong ends the run.
    world.brain.scripts["brief"] = [](const BrainCall&, int) { return std::string("没有对象"); };
    EXPECT_THROW(world.run(), std::runtime_error);
  }
}

// Builds the session by hand so that each trimming limit is met from both sides: v0 has 30
// comments and a digest, v1 has three comments and no digest, and both captions run past 160
// characters.
ResearchSession followUpSession(const std::string& dataMode) {
  ResearchSession session;
  session.id = "research_x_y";
  session.country = "MY";
  session.keyword = "空气炸锅";
  session.dataMode = dataMode;
  session.sourceId = dataMode == "demo" ? "mock" : "tikhub";
  session.brief.markdown = "# Zindra brief：空气炸锅 · 马来西亚\n";
  for (int i = 0; i < 2; ++i) {
    auto v = video("v" + std::to_string(i), 1);
    v.caption = std::string(200, 'a');
    session.videos.push_back(v);
    session.commentsByVideo.emplace_back(v.id, testing::manyComments(v.id, 30));
  }
  // After 159 single-byte letters the emoji begins just before the 160 limit and reaches past it,
  // whether counted in UTF-16 units (two) or in UTF-8 bytes (four). The cut must drop it whole.
  session.videos[1].caption = std::string(159, 'b') + "😅" + "tail";
  session.commentsByVideo[1].second.resize(3);
  CommentDigest digest;
  digest.videoId = "v0";
  digest.hook = "钩子";
  session.digests.push_back(digest);
  session.messages.push_back({"assistant", session.brief.markdown, Json::object()});
  return session;
}

TEST(ResearchFollowUp, PromptCarriesTheDemoRuleOnlyForDemoSessions) {
  FakeBrain brain;
  askFollowUp(followUpSession("live"), "只看差评", brain);
  askFollowUp(followUpSession("demo"), "只看差评", brain);
  ASSERT_EQ(brain.calls.size(), 2u);
  EXPECT_EQ(brain.calls[0].system, followUpPrompt);
  // The demo rule is added after the normal prompt on a line of its own, so a demo session keeps
  // every instruction a live one has.
  EXPECT_EQ(brain.calls[1].system, std::string(followUpPrompt) + "\n" + followUpDemoRule);
  EXPECT_TRUE(endsWith(brain.calls[1].system, "不要把假评论写成真实市场结论。"));
  EXPECT_TRUE(startsWith(followUpPrompt, "你是 Zindra 同一场研究会话。"));
  EXPECT_TRUE(endsWith(followUpPrompt, "\n用中文回答，关键评论保留当地语言原句。"));
}

TEST(ResearchFollowUp, SendsTheBriefAndTrimmedDataButNoEarlierTurns) {
  FakeBrain brain;
  CancelToken token;
  brain.scripts["followUp"] = [](const BrainCall&, int index) {
    // The blanks and the newline around the answer are deliberate: the messages checked below must
    // store the reply untrimmed.
    return "  answer " + std::to_string(index) + "\n";
  };
  const ResearchSession original = followUpSession("live");
  ResearchSession once = askFollowUp(original, "东马运费怎么说？", brain, &token);
  // The second question is asked on the session returned by the first, so an earlier question and
  // answer exist that could leak into the new prompt.
  ResearchSession twice = askFollowUp(once, "只看差评", brain);

  ASSERT_EQ(brain.calls.size(), 2u);
  EXPECT_EQ(brain.calls[0].signal, &token);
  const std::string& user = brain.calls[1].user;
  const std::string head = "已有研究数据：\n";
  const std::string tail = "\n\n卖家追问：只看差评";
  ASSERT_TRUE(startsWith(user, head));
  ASSERT_TRUE(endsWith(user, tail));
  // Cutting off the fixed head and tail leaves just the JSON, so it can be compared as text and
  // then parsed.
  const std::string jsonText = user.substr(head.size(), user.size() - head.size() - tail.size());
  EXPECT_EQ(jsonText, prettyJson(followUpData(once)));
  EXPECT_FALSE(contains(user, "东马运费怎么说"));
  EXPECT_FALSE(contains(user, "answer 0"));

  Json data = Json::parse(jsonText);
  std::vector<std::string> keys;
  for (const auto& [key, value] : data.items()) keys.push_back(key);
  // The keys are not in alphabetical order, so this also requires Json to keep the order of
  // insertion.
  EXPECT_EQ(keys, (std::vector<std::string>{"country", "keyword", "brief", "videos", "digests", "commentSnippets"}));
  EXPECT_EQ(data["brief"], original.brief.markdown);
  // Comparing the dumped text shows that id, title and caption are the only fields sent for a
  // video; an added field would fail here.
  EXPECT_EQ(data["videos"][0].dump(), R"({"id":"v0","title":"title v0","caption":")" + std::string(160, 'a') + "\"}");
  EXPECT_EQ(data["videos"][1]["caption"], std::string(159, 'b'));  // the emoji would straddle the cut
  EXPECT_EQ(data["digests"][0]["hook"], "钩子");
  // Of v0's 30 comments the first 25 are sent, so the last index is 24. The three of v1 stay below
  // the limit and go out whole.
  ASSERT_EQ(data["commentSnippets"]["v0"].size(), 25u);
  EXPECT_EQ(data["commentSnippets"]["v0"][24], "text v0-c24");
  EXPECT_EQ(data["commentSnippets"]["v1"].size(), 3u);

  EXPECT_EQ(original.messages.size(), 1u);
  // One opening message plus a question and an answer for each of the two calls makes five.
  // askFollowUp returns a new session, and the original still has its single message.
  ASSERT_EQ(twice.messages.size(), 5u);
  const std::vector<std::pair<std::string, std::string>> expected = {{"assistant", original.brief.markdown},
                                                                     {"user", "东马运费怎么说？"},
                                                                     {"assistant", "  answer 0\n"},
                                                                     {"user", "只看差评"},
                                                                     {"assistant", "  answer 1\n"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(twice.messages[i].role, expected[i].first);
    EXPECT_EQ(twice.messages[i].content, expected[i].second);
  }
  EXPECT_EQ(twice.id, original.id);
}

TEST(ResearchFollowUp, PassesFailuresOn) {
  FakeBrain brain;
  brain.scripts["followUp"] = [](const BrainCall&, int) -> std::string {
    throw ZindraError("brain_empty", "模型没有回答");
  };
  // A follow-up has no fallback answer, so the caller has to handle the error.
  EXPECT_THROW(askFollowUp(followUpSession("live"), "?", brain), ZindraError);
}

}  // namespace
}  // namespace zindra
