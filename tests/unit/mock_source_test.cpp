/*
 * Checks the demo data and the source that serves it without a network. The Singapore video table
 * is compared row by row with the Malaysian one, and video ages are counted from a fixed epoch, so
 * expected results do not move with the clock. Searches select from these tables by region, time
 * window and keyword, while comments are generated from their index and paged by a cursor. The
 * tests of the data use a delay of 0; those at the end use real delays and a cancel token to check
 * that a call can be aborted.
 */
#include "sources/mock_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/cancel.h"
#include "core/errors.h"

namespace zindra {
namespace {

std::vector<std::string> idsOf(const std::vector<VideoRecord>& videos) {
  std::vector<std::string> ids;
  for (const VideoRecord& video : videos) ids.push_back(video.id);
  return ids;
}

std::vector<std::string> range(const std::string& prefix, std::vector<int> numbers) {
  std::vector<std::string> ids;
  for (int n : numbers) ids.push_back(prefix + std::to_string(n));
  return ids;
}

TEST(MockVideoTables, MyTableAgesFromTheFixedEpoch) {
  const std::vector<VideoRecord>& my = demoVideosMY();
  ASSERT_EQ(my.size(), 11u);
  // Ages in days, one for each row. They decide which rows the search tests below can find: row
  // 11, at 80 days, is outside even the 30-day window.
  const std::vector<int> ages = {4, 6, 2, 9, 3, 12, 1, 8, 5, 15, 80};
  for (std::size_t i = 0; i < my.size(); ++i) {
    EXPECT_EQ(my[i].createTime, static_cast<double>(demoEpoch() - ages[i] * 86400)) << my[i].id;
    EXPECT_FALSE(my[i].authorId || my[i].shareCount) << my[i].id;
    EXPECT_EQ(my[i].url.has_value(), i == 0) << my[i].id;
    // The tables hold no keyword; a search writes it into its own results.
    EXPECT_EQ(my[i].matchedKeyword, "");
  }
  EXPECT_EQ(*my[0].url, "https://www.tiktok.com/@myhome.deal/video/my1");
  EXPECT_EQ(my[1].caption, "Jangan beli dulu — compare Shopee vs TikTok Shop harga.");
}

TEST(MockVideoTables, SgTableIsDerivedRowByRow) {
  struct Row {
    std::string author;
    double playCount;
  };
  const std::vector<Row> expected = {
      {"myhome.deal", 288400}, {"comparu.sg", 201600}, {"authentic.sg", 133000}, {"payeasy.sg", 116900},
      {"fitcheck.kl", 107800}, {"hooklab.sg", 92400},  {"livecut.sg", 84700},    {"diy.sg", 68600},
      {"seller.sg", 60900},    {"workdesk.sgmy", 53200}, {"old.sg", 630000},
  };
  const std::vector<VideoRecord>& my = demoVideosMY();
  const std::vector<VideoRecord>& sg = demoVideosSG();
  ASSERT_EQ(sg.size(), expected.size());
  for (std::size_t i = 0; i < sg.size(); ++i) {
    EXPECT_EQ(sg[i].id, "sg" + std::to_string(i + 1));
    EXPECT_EQ(sg[i].author, expected[i].author) << sg[i].id;
    EXPECT_EQ(sg[i].playCount, expected[i].playCount) << sg[i].id;
    EXPECT_EQ(sg[i].title, my[i].title);
    EXPECT_EQ(sg[i].likeCount, my[i].likeCount);
    EXPECT_EQ(sg[i].createTime, my[i].createTime);
    EXPECT_EQ(sg[i].url, my[i].url);
    // The fourth row has a caption of its own, which is checked after the loop.
    if (i != 3) {
      EXPECT_EQ(sg[i].caption, my[i].caption) << sg[i].id;
    }
  }
  EXPECT_EQ(sg[3].caption, "新加坡 COD / online banking walkthrough");
}

// The window is wider than the days asked for. Seven days still find my8 and my4, aged 8 and 9
// days, but not my6 at 12; one day finds ages 1 to 3 but not my1 at 4. The expected ids run in
// table order because the rows within reach already descend by plays. A count of 0 gives nothing,
// unlike the comment pages, where it means the default.
TEST(MockVideoSearch, WindowKeywordAndCountSelectByPlays) {
  struct Case {
    std::string region;
    int days;
    std::string keyword;
    int count;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"MY", 7, "空气炸锅", 20, range("my", {1, 2, 3, 4, 5, 7, 8, 9})},
      {"MY", 30, "空气炸锅", 20, range("my", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"SG", 7, "空气炸锅", 20, range("sg", {1, 2, 3, 4, 5, 7, 8, 9})},
      {"SG", 30, "空气炸锅", 20, range("sg", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"MY", 7, "空气炸锅", 3, range("my", {1, 2, 3})},
      {"MY", 30, "", 20, range("my", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      // Only a single character filters; letter case is ignored.
      {"MY", 30, "假", 20, range("my", {3})},
      {"MY", 30, "锅", 20, {}},
      {"MY", 30, "V", 20, range("my", {1, 2, 7, 8})},
      // One code point, but two UTF-16 units: no filtering.
      {"MY", 7, "🔥", 20, range("my", {1, 2, 3, 4, 5, 7, 8, 9})},
      // Any region other than exactly "MY" reads the Singapore table.
      {"my", 7, "kl", 2, range("sg", {1, 2})},
      {"MY", 1, "空气炸锅", 20, range("my", {3, 5, 7})},
      {"MY", 7, "空气炸锅", 0, {}},
  };
  MockVideoSource source(0);
  for (const Case& c : cases) {
    std::vector<VideoRecord> found = source.searchVideos(c.keyword, c.region, c.count, c.days, nullptr);
    EXPECT_EQ(idsOf(found), c.expected) << c.region << " " << c.days << " " << c.keyword << " " << c.count;
    for (const VideoRecord& video : found) EXPECT_EQ(video.matchedKeyword, c.keyword);
  }
}

// The keyword is written into each result. If a search handed out the table's own rows, that text
// would stay in the shared table and show up in later reads.
TEST(MockVideoSearch, ResultsAreCopiesOfTheTables) {
  MockVideoSource source(0);
  std::vector<VideoRecord> found = source.searchVideos("Air Fryer", "SG", 20, 30, nullptr);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].matchedKeyword, "Air Fryer");
  EXPECT_EQ(found[0].playCount, 288400);
  EXPECT_EQ(demoVideosSG()[0].matchedKeyword, "");
}

// Likes start at 400 and fall by 7 for each index, never below 0: index 57 gives 400 - 399 = 1,
// and 58 would give -6. Index 20 repeats the text of index 0 without the flame, which ends the
// texts at 0, 7 and 70.
TEST(MockComments, CommentsFollowTheirIndex) {
  std::vector<CommentRecord> comments = demoComments("my1", 80);
  ASSERT_EQ(comments.size(), 80u);
  struct Case {
    int index;
    std::string text;
    double likes;
    bool pinned;
    bool authorLiked;
  };
  const std::vector<Case> cases = {
      {0, "Postage to Sabah berapa? 🔥", 400, true, false},
      {1, "东马运费会不会很贵", 393, false, true},
      {7, "电压 240V 吗 🔥", 351, false, false},
      {20, "Postage to Sabah berapa?", 260, false, false},
      {57, "Seller reply slow", 1, false, false},
      {58, "Worth the price?", 0, false, false},
      {70, "COD ada? 🔥", 0, false, false},
      {79, "值这个价吗", 0, false, false},
  };
  for (const Case& c : cases) {
    const CommentRecord& comment = comments[c.index];
    EXPECT_EQ(comment.id, "my1_c" + std::to_string(c.index));
    EXPECT_EQ(comment.videoId, "my1");
    EXPECT_EQ(comment.text, c.text) << c.index;
    EXPECT_EQ(comment.likeCount, c.likes) << c.index;
    EXPECT_EQ(comment.isPinned, c.pinned) << c.index;
    EXPECT_EQ(comment.authorLiked, c.authorLiked) << c.index;
  }
}

// The next cursor is the start plus the items actually delivered, so 60 with 30 asked gives 80,
// not 90. A start at or past the end leaves the cursor where it was and reports no more. A missing
// or unreadable cursor starts at 0, text digits are read as a number, and a count of 0 means 30.
TEST(MockComments, PagesWalkTheEightyComments) {
  struct Case {
    Cursor cursor;
    int count;
    std::size_t size;
    std::string firstId;
    double nextCursor;
    bool hasMore;
  };
  const std::vector<Case> cases = {
      {Cursor{}, 30, 30, "abc_c0", 30, true},
      {Cursor{0.0}, 0, 30, "abc_c0", 30, true},
      {Cursor{std::string("30")}, 30, 30, "abc_c30", 60, true},
      {Cursor{60.0}, 30, 20, "abc_c60", 80, false},
      {Cursor{80.0}, 30, 0, "", 80, false},
      {Cursor{95.0}, 30, 0, "", 95, false},
      {Cursor{std::string("not a number")}, 5, 5, "abc_c0", 5, true},
      {Cursor{75.0}, 3, 3, "abc_c75", 78, true},
  };
  MockVideoSource source(0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    CommentPage page = source.fetchCommentsPage("abc", c.cursor, c.count, nullptr);
    ASSERT_EQ(page.items.size(), c.size) << "case " << i;
    if (!page.items.empty()) {
      EXPECT_EQ(page.items[0].id, c.firstId) << "case " << i;
    }
    // std::get throws on the wrong alternative, so the kind is asserted first. It must be a number
    // even when the cursor came in as text.
    ASSERT_TRUE(std::holds_alternative<double>(page.cursor)) << "case " << i;
    EXPECT_EQ(std::get<double>(page.cursor), c.nextCursor) << "case " << i;
    EXPECT_EQ(page.hasMore, c.hasMore) << "case " << i;
  }
}

TEST(MockSource, CancelDuringTheWaitAborts) {
  // A long delay: if the token did not end the wait, the call would still
  // finish, but with data instead of the abort.
  MockVideoSource source(5000);
  EXPECT_EQ(source.id(), "mock");
  CancelToken token;
  std::thread canceller([&token] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    token.fire();
  });
  EXPECT_THROW(source.searchVideos("空气炸锅", "MY", 20, 7, &token), AbortError);
  canceller.join();
  // The token stays fired, so this second call must abort although nothing fires it again.
  EXPECT_THROW(source.fetchCommentsPage("my1", Cursor{0.0}, 30, &token), AbortError);
}

// Runs with the default delay, once with a token that is never fired and once with none, since
// both must let the wait run to its end.
TEST(MockSource, DefaultDelayCompletesWhenNotCancelled) {
  MockVideoSource source;
  EXPECT_EQ(source.delayMs(), 40);
  CancelToken token;
  EXPECT_EQ(source.fetchCommentsPage("my1", Cursor{}, 30, &token).items.size(), 30u);
  EXPECT_EQ(source.searchVideos("空气炸锅", "MY", 20, 30, nullptr).size(), 10u);
}

// With no wait to interrupt, the abort can only come from looking at the token itself, so that
// check must not depend on the delay.
TEST(MockSource, AlreadyCancelledCallAbortsEvenWithoutDelay) {
  MockVideoSource source(0);
  CancelToken token;
  token.fire();
  EXPECT_THROW(source.searchVideos("空气炸锅", "SG", 20, 30, &token), AbortError);
}

}  // namespace
}  // namespace zindra
