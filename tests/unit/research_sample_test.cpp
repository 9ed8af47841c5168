/*
 * Checks the two steps that gather the data: searching videos for a word pack, and collecting
 * comments for the videos found. The fake source logs the requests it receives, and its hooks or
 * page script make a chosen call fail, stop or return set pages. The search tests cover the
 * merging of windows and terms, the ranking and the dropping of Malay terms; the comment tests
 * cover paging, removal of repeats, sorting and the cut. Both steps are also stopped midway, since
 * how much survives depends on where the stop lands.
 */
#include <gtest/gtest.h>

#include "core/helpers.h"
#include "research/sample.h"
#include "research_fakes.h"

namespace zindra {
namespace {

using testing::comment;
using testing::FakeSource;
using testing::pack;
using testing::ProgressLog;
using testing::term;
using testing::video;

std::vector<std::string> idsOf(const std::vector<VideoRecord>& videos) {
  std::vector<std::string> out;
  for (const auto& v : videos) out.push_back(v.id);
  return out;
}

TEST(ResearchSearchSample, SearchesEachKeptTermInBothWindows) {
  FakeSource source;
  ProgressLog progress;
  CancelToken token;
  // The middle term is marked as not kept, so it must cause no request and no progress message.
  WordPack input = pack("MY", {term("空气炸锅", "zh"), term("air fryer", "en", false), term("fryer", "en")});
  searchSample(source, input, "MY", 10, &token, progress.receiver());

  ASSERT_EQ(source.searches.size(), 4u);
  // Requests go out with the 30-day window first, although the merge reads the 7-day list first.
  // The order of requests therefore does not decide which copy of a video wins.
  const std::vector<std::pair<std::string, int>> expected = {{"空气炸锅", 30}, {"空气炸锅", 7}, {"fryer", 30}, {"fryer", 7}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(source.searches[i].keyword, expected[i].first);
    EXPECT_EQ(source.searches[i].days, expected[i].second);
    EXPECT_EQ(source.searches[i].region, "MY");
    EXPECT_EQ(source.searches[i].count, 20);
    // A signal of its own, fired with the run's (the stop tests show it
    // reaching calls in flight).
    EXPECT_NE(source.searches[i].signal, nullptr);
  }
  // Progress is reported once for each term, not for each window: four searches give two messages.
  EXPECT_EQ(progress.messages(), (std::vector<std::string>{"正在搜马来西亚视频：空气炸锅", "正在搜马来西亚视频：fryer"}));
  EXPECT_EQ(progress.events[0].phase, "search");
  EXPECT_FALSE(progress.events[0].current.has_value());
  EXPECT_FALSE(progress.events[0].total.has_value());
}

TEST(ResearchSearchSample, MergesRepeatsByStrictlyHigherScoreInPlace) {
  FakeSource source;
  // Within a term the 7-day list comes first; "a" ties across windows and
  // terms, so the first copy seen (7 days, first term) stays.
  auto a7 = video("a", 100);
  a7.title = "a from 7 days";
  auto a30 = video("a", 100);
  a30.title = "a from 30 days";
  auto b = video("b", 100);
  auto bBetter = video("b", 50, 10);  // 130: replaces b but keeps b's place
  bBetter.title = "b stronger";
  auto c = video("c", 100);
  source.results[{"t1", 7}] = {a7, b};
  source.results[{"t1", 30}] = {a30};
  source.results[{"t2", 7}] = {c, bBetter};
  source.results[{"t2", 30}] = {a30};

  auto result = searchSample(source, pack("SG", {term("t1", "zh"), term("t2", "en")}), "SG", 10, nullptr, {});
  // b leads with 130 (50 plays plus 10 at a weight of 8). a and c tie at 100 and stay in the order
  // they were first seen. The winning copy of b also brings its own matched keyword, t2.
  EXPECT_EQ(idsOf(result.videos), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(result.videos[0].title, "b stronger");
  EXPECT_EQ(result.videos[0].matchedKeyword, "t2");
  EXPECT_EQ(result.videos[1].title, "a from 7 days");
  EXPECT_EQ(result.videos[1].matchedKeyword, "t1");
}

TEST(ResearchSearchSample, KeepsTheStrongestByRankScore) {
  FakeSource source;
  std::vector<VideoRecord> found;
  // A comment-heavy video tying with s2300 comes first, so it stays first.
  found.push_back(video("tie", 0, 0, 115));
  for (int i = 0; i < 25; ++i) {
    // 7 and 25 share no factor, so i * 7 % 25 takes each value from 0 to 24 once. The input is out
    // of order but free of ties among the s videos.
    const int plays = (i * 7) % 25 * 100;  // every value 0..2400 once, shuffled
    found.push_back(video("s" + std::to_string(plays), plays));
  }
  source.results[{"t", 30}] = found;

  auto result = searchSample(source, pack("SG", {term("t", "zh")}), "SG", 10, nullptr, {});
  EXPECT_EQ(idsOf(result.videos), (std::vector<std::string>{"s2400", "tie", "s2300", "s2200", "s2100", "s2000",
                                                            "s1900", "s1800", "s1700", "s1600"}));
}

TEST(ResearchSearchSample, DropsMalayTermsThatFindNothingOrFail) {
  FakeSource source;
  source.results[{"fryer", 7}] = {video("a", 1)};
  source.results[{"penggoreng", 30}] = {video("m", 999)};  // found, but the 7-day search fails
  source.beforeSearch = [](const testing::SearchCall& call, int) {
    if (call.keyword == "penggoreng" && call.days == 7) throw ZindraError("mcp_tool", "工具失败");
  };
  WordPack input = pack("MY", {term("空气炸锅", "zh"), term("periuk", "ms"), term("fryer", "en"),
                               term("penggoreng", "ms")});
  // An unknown field on the term must survive when the term is marked as dropped.
  input.terms[1].extra["note"] = "kept as is";

  auto result = searchSample(source, input, "MY", 10, nullptr, {});
  // m has by far the most plays, yet it is missing: when one window of a Malay term fails, what
  // the other window found goes too, and the error is swallowed.
  EXPECT_EQ(idsOf(result.videos), (std::vector<std::string>{"a"}));
  ASSERT_EQ(result.wordPack.terms.size(), 4u);
  for (int i : {1, 3}) {
    EXPECT_FALSE(result.wordPack.terms[i].kept);
    EXPECT_EQ(result.wordPack.terms[i].droppedReason, "马来语无结果，已丢弃");
    EXPECT_EQ(result.wordPack.terms[i].lang, "ms");
  }
  EXPECT_EQ(result.wordPack.terms[1].extra["note"], "kept as is");
  for (int i : {0, 2}) {
    EXPECT_TRUE(result.wordPack.terms[i].kept);
    EXPECT_FALSE(result.wordPack.terms[i].droppedReason.has_value());
  }
  EXPECT_EQ(result.wordPack.input, input.input);
}

TEST(ResearchSearchSample, FailingNonMalayTermFailsTheSearch) {
  FakeSource source;
  // The first term has a result, so the error cannot be mistaken for an empty search. Only Malay
  // terms may fail quietly; any other term passes the source's error on unchanged.
  source.results[{"空气炸锅", 7}] = {video("a", 1)};
  source.beforeSearch = [](const testing::SearchCall& call, int) {
    if (call.keyword == "fryer") throw ZindraError("mcp_http", "数据源请求失败");
  };
  try {
    searchSample(source, pack("MY", {term("空气炸锅", "zh"), term("fryer", "en")}), "MY", 10, nullptr, {});
    FAIL() << "expected the source's error";
  } catch (const ZindraError& e) {
    EXPECT_EQ(e.code(), "mcp_http");
  }
}

TEST(ResearchSearchSample, StopKeepsEarlierTermsOnlyWhenSomethingWasFound) {
  WordPack input = pack("MY", {term("空气炸锅", "zh"), term("periuk", "ms"), term("fryer", "en"), term("x", "en")});
  {
    SCOPED_TRACE("stop inside a later term's search: earlier results and marks come back");
    FakeSource source;
    CancelToken token;
    source.results[{"空气炸锅", 30}] = {video("a", 5), video("b", 9)};
    source.results[{"fryer", 30}] = {video("c", 100)};  // discarded with its term
    source.beforeSearch = [&token](const testing::SearchCall& call, int) {
      if (call.keyword == "fryer" && call.days == 7) testing::fireAndAbort(token);
    };
    auto result = searchSample(source, input, "MY", 10, &token, {});
    // The stopped term counts as a whole: c was found in its 30-day window but is discarded. What
    // remains is ranked as usual, so b with 9 plays precedes a with 5.
    EXPECT_EQ(idsOf(result.videos), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(result.wordPack.terms[1].kept);
    EXPECT_TRUE(result.wordPack.terms[2].kept);
    // Three terms with two windows each were requested, the stopped call included. The fourth
    // term, x, is never searched.
    EXPECT_EQ(source.searches.size(), 6u);
  }
  {
    SCOPED_TRACE("stop inside a search before anything was found");
    FakeSource source;
    CancelToken token;
    source.beforeSearch = [&token](const testing::SearchCall&, int index) {
      if (index == 1) testing::fireAndAbort(token);
    };
    // There is nothing to hand back, so the stop surfaces as AbortError instead of an empty result
    // that would look like a finished search.
    EXPECT_THROW(searchSample(source, input, "MY", 10, &token, {}), AbortError);
  }
  {
    SCOPED_TRACE("signal noticed before a term, with videos already found");
    FakeSource source;
    CancelToken token;
    source.results[{"空气炸锅", 30}] = {video("a", 5)};
    source.beforeSearch = [&token](const testing::SearchCall&, int index) {
      // Here the signal is raised but the call returns normally, so the stop is noticed only at
      // the check before the second term. That check throws even though a was found, unlike a stop
      // inside a search.
      if (index == 1) token.fire();  // the call itself finishes
    };
    EXPECT_THROW(searchSample(source, input, "MY", 10, &token, {}), AbortError);
    EXPECT_EQ(source.searches.size(), 2u);
  }
}

// Returns a copy, because one caller passes a temporary result and a pointer into it would dangle
// after that statement. A video without an entry gives an empty list.
std::vector<CommentRecord> keptOf(const CollectCommentsResult& result, const std::string& videoId) {
  const auto* list = commentsOf(result.commentsByVideo, videoId);
  return list ? *list : std::vector<CommentRecord>{};
}

TEST(ResearchCollectComments, HoldsTheTargetWithin200And500) {
  // Each pair is the requested number and the number kept. Zero stands for the default of 300, and
  // other values are held to the range, so 50 and -5 become 200 and 1000 becomes 500.
  const std::vector<std::pair<int, std::size_t>> cases = {{50, 200}, {0, 300}, {300, 300}, {1000, 500}, {-5, 200}};
  for (const auto& [perVideo, kept] : cases) {
    SCOPED_TRACE(perVideo);
    FakeSource source;
    source.comments["v"] = testing::manyComments("v", 2000);
    auto result = collectComments(source, {video("v", 1)}, perVideo, nullptr, {});
    EXPECT_EQ(keptOf(result, "v").size(), kept);
    // Whole pages are fetched until the target is reached.
    EXPECT_EQ(source.pages.size(), (kept + 29) / 30);
  }
}

TEST(ResearchCollectComments, FollowsTheCursorAndStopsAtTheLastPage) {
  FakeSource source;
  source.pageScript = [](const std::string& videoId, const Cursor&, int index) {
    CommentPage page;
    page.items = {comment(videoId + "-" + std::to_string(index))};
    page.cursor = "next-" + std::to_string(index);
    page.hasMore = index < 2;
    return page;
  };
  auto result = collectComments(source, {video("v", 1)}, 300, nullptr, {});
  // hasMore is true for pages 0 and 1 only, so the third page is the last, and its cursor "next-2"
  // is not followed although it is set.
  ASSERT_EQ(source.pages.size(), 3u);
  EXPECT_EQ(source.pages[0].cursor, Cursor(0.0));
  EXPECT_EQ(source.pages[1].cursor, Cursor(std::string("next-0")));
  EXPECT_EQ(source.pages[2].cursor, Cursor(std::string("next-1")));
  EXPECT_EQ(source.pages[0].count, 30);
  EXPECT_EQ(keptOf(result, "v").size(), 3u);
}

TEST(ResearchCollectComments, RepeatedPagesAreDedupedAndCappedAt40) {
  for (bool hasMore : {false, true}) {
    SCOPED_TRACE(hasMore);
    FakeSource source;
    source.pageScript = [hasMore](const std::string&, const Cursor&, int index) {
      CommentPage page;
      page.items = {comment("same-1", 1), comment("same-2", 2)};
      // This copy has more likes than the first. Comments do not follow the rule for videos, where
      // the higher score wins: here the first copy stays.
      if (index == 0) page.items.push_back(comment("same-1", 50));  // a repeat within the page too
      page.hasMore = hasMore;
      return page;
    };
    auto result = collectComments(source, {video("v", 1)}, 300, nullptr, {});
    // The pages never bring a new id, so the target of 300 is out of reach and hasMore alone would
    // keep the loop going. The limit of 40 pages ends it.
    EXPECT_EQ(source.pages.size(), hasMore ? 40u : 1u);
    auto kept = keptOf(result, "v");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, "same-2");
    EXPECT_EQ(kept[1].likeCount, 1);  // the first copy of a repeated id is the one kept
  }
}

TEST(ResearchCollectComments, SortsByWeightBeforeCutting) {
  FakeSource source;
  // The likes of 999 and 1001 enclose the weight of a pinned comment without likes, which must
  // fall between them. The two ties must keep the order in which they were fetched.
  std::vector<CommentRecord> all = {
      comment("plain999", 999),         comment("pinned0", 0, true), comment("plain1001", 1001),
      comment("author0", 0, false, true), comment("tieA", 5),         comment("tieB", 5),
  };
  // 200 weak comments after them, then a strong last one: the cut must drop
  // the weakest, not the last fetched.
  for (int i = 0; i < 200; ++i) all.push_back(comment("weak" + std::to_string(i), 1));
  all.push_back(comment("late", 300));
  source.comments["v"] = all;
  // There are 207 comments in all: six here, 200 weak ones and the late one. At a target of 200
  // the seventh page still brings in the last of them, so sorting sees the full set.
  auto kept = keptOf(collectComments(source, {video("v", 1)}, 200, nullptr, {}), "v");
  ASSERT_EQ(kept.size(), 200u);
  std::vector<std::string> head;
  for (int i = 0; i < 7; ++i) head.push_back(kept[i].id);
  EXPECT_EQ(head, (std::vector<std::string>{"plain1001", "pinned0", "plain999", "late", "author0", "tieA", "tieB"}));
  // Seven stronger comments leave 193 places for weak ones, weak0 to weak192. Equal weights keep
  // their order, so weak193 to weak199 are cut.
  EXPECT_EQ(kept.back().id, "weak192");
}

TEST(ResearchCollectComments, ReportsProgressAndListsVideosWithoutComments) {
  FakeSource source;
  source.comments["a"] = {comment("1")};
  source.comments["c"] = {comment("2")};
  ProgressLog progress;
  auto result = collectComments(source, {video("a", 1), video("b", 1), video("c", 1)}, 300, nullptr,
                                progress.receiver());
  EXPECT_EQ(result.completed, (std::vector<std::string>{"a", "c"}));
  // A video without comments ends up in pending even though its turn has passed. Pending therefore
  // does not mean that the video was never asked for.
  EXPECT_EQ(result.pending, (std::vector<std::string>{"b"}));
  ASSERT_EQ(result.commentsByVideo.size(), 2u);
  EXPECT_EQ(result.commentsByVideo[0].first, "a");
  EXPECT_EQ(result.commentsByVideo[1].first, "c");
  // Each count is of videos finished, the one without comments too.
  EXPECT_EQ(progress.messages(), (std::vector<std::string>{"正在拉评论，已拉完 0/3 条视频", "正在拉评论，已拉完 1/3 条视频",
                                                           "正在拉评论，已拉完 2/3 条视频", "正在拉评论，已拉完 3/3 条视频"}));
  EXPECT_EQ(progress.events[2].phase, "comments");
  EXPECT_EQ(progress.events[2].current, 2);
  EXPECT_EQ(progress.events[2].total, 3);
}

TEST(ResearchCollectComments, StopWhilePagingKeepsWhatWasCollected) {
  std::vector<VideoRecord> videos;
  FakeSource source;
  for (const char* id : {"v1", "v2", "v3", "v4", "v5"}) {
    videos.push_back(video(id, 1));
    source.comments[id] = testing::manyComments(id, 100);
  }
  for (int firstPageOk : {1, 0}) {
    SCOPED_TRACE(firstPageOk);
    // Each round works on a copy, so its page log and hook start fresh and the second round does
    // not see the first one's requests.
    FakeSource run = source;
    CancelToken token;
    run.beforePage = [&token, firstPageOk](const std::string& videoId, int index) {
      // The index counts pages within one video, so with firstPageOk at 1 the stop hits v3's
      // second page, and at 0 its first.
      if (videoId == "v3" && index == firstPageOk) testing::fireAndAbort(token);
    };
    auto result = collectComments(run, videos, 300, &token, {});
    std::vector<std::string> completed = {"v1", "v2"};
    // One fetched page is enough for the stopped video to count as completed, with the 30 comments
    // it has. With none it joins the pending ones, ahead of v4 and v5.
    if (firstPageOk) completed.push_back("v3");
    EXPECT_EQ(result.completed, completed);
    std::vector<std::string> pending = {"v4", "v5"};
    if (!firstPageOk) pending.insert(pending.begin(), "v3");
    EXPECT_EQ(result.pending, pending);
    EXPECT_EQ(keptOf(result, "v1").size(), 100u);
    if (firstPageOk) {
      EXPECT_EQ(keptOf(result, "v3").size(), 30u);
    }
    EXPECT_EQ(run.pagesByVideo.count("v4"), 0u);
  }
}

TEST(ResearchCollectComments, FailingPageFailsTheStep) {
  FakeSource source;
  source.comments["v1"] = {comment("1")};
  source.beforePage = [](const std::string& videoId, int) {
    if (videoId == "v2") throw ZindraError("mcp_call", "评论工具失败");
  };
  // A failing page is not a stop: the comments already fetched for v1 are not returned, and the
  // source's error reaches the caller.
  EXPECT_THROW(collectComments(source, {video("v1", 1), video("v2", 1)}, 300, nullptr, {}), ZindraError);
}

}  // namespace
}  // namespace zindra
