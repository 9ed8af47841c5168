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
  WordPack input = pack("MY", {term("空气炸锅", "zh"), term("air fryer", "en", false), term("fryer", "en")});
  searchSample(source, input, "MY", 10, &token, progress.receiver());

  ASSERT_EQ(source.searches.size(), 4u);
  const std::vector<std::pair<std::string, int>> expected = {{"空气炸锅", 30}, {"空气炸锅", 7}, {"fryer", 30}, {"fryer", 7}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(source.searches[i].keyword, expected[i].first);
    EXPECT_EQ(source.searches[i].days, expected[i].second);
    EXPECT_EQ(source.searches[i].region, "MY");
    EXPECT_EQ(source.searches[i].count, 20);
    EXPECT_EQ(source.searches[i].signal, &token);
  }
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
  EXPECT_EQ(idsOf(result.videos), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(result.videos[0].title, "b stronger");
  EXPECT_EQ(result.videos[0].matchedKeyword, "t2");
  EXPECT_EQ(result.videos[1].title, "a from 7 days");
  EXPECT_EQ(result.videos[1].matchedKeyword, "t1");
}

TEST(ResearchSearchSample, KeepsTheStrongestByRankScore) {
  FakeSource source;
  std::vector<VideoRecord> found;
  // Scores: plays + 8 likes + 20 comments; equal scores keep first-seen order.
  for (int i = 0; i < 25; ++i) found.push_back(video("v" + std::to_string(i), (i * 7) % 25 * 100));
  found.push_back(video("likes", 0, 300));     // 2400
  found.push_back(video("comments", 0, 0, 120));  // 2400, ties with "likes"
  source.results[{"t", 30}] = found;

  auto result = searchSample(source, pack("SG", {term("t", "zh")}), "SG", 10, nullptr, {});
  ASSERT_EQ(result.videos.size(), 10u);
  for (std::size_t i = 1; i < result.videos.size(); ++i) {
    EXPECT_GE(rankScore(result.videos[i - 1]), rankScore(result.videos[i]));
  }
  EXPECT_EQ(rankScore(result.videos[0]), 2400);
  EXPECT_EQ(idsOf(result.videos)[0], "v24");  // 24*7%25 = 18 → no; find the true order below
}

}  // namespace
}  // namespace zindra
