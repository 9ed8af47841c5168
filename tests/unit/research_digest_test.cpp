/*
 * Checks how digestComments turns one video and its comments into a model request, how it reads
 * the reply back into a CommentDigest, and what fallbackDigest builds without a model. FakeBrain
 * records each request and plays back a scripted reply, so the tests can compare both directions
 * exactly. Failures and aborts are expected to reach the caller rather than become a digest.
 */
#include <gtest/gtest.h>

#include "research/digest.h"
#include "research_fakes.h"

namespace zindra {
namespace {

using testing::comment;
using testing::FakeBrain;
using testing::video;

TEST(ResearchDigest, SendsTheVideoAndTheFirst80Comments) {
  FakeBrain brain;
  auto v = video("v1", 412000, 51200);
  // The expected text below embeds v.caption whole, so cutting the caption or escaping its
  // non-ASCII tail would fail.
  v.caption = std::string(300, 'x') + "，完整文案";
  v.title = "Air fryer \"ready stock\"";
  std::vector<CommentRecord> comments;
  for (int i = 0; i < 300; ++i) comments.push_back(comment("c" + std::to_string(i), 300 - i, i == 0));
  comments[1].text = "Postage ke Sabah berapa? 😅";

  CancelToken token;
  digestComments(brain, v, comments, &token);
  ASSERT_EQ(brain.calls.size(), 1u);
  EXPECT_EQ(brain.calls[0].system, digestPrompt);
  EXPECT_EQ(brain.calls[0].signal, &token);

  const std::string& user = brain.calls[0].user;
  // Compares raw text rather than parsed JSON, which fixes the key order, the two-space indent,
  // counts printed without a decimal point and UTF-8 left unescaped.
  EXPECT_TRUE(startsWith(user,
                         "{\n  \"video\": {\n    \"id\": \"v1\",\n    \"title\": \"Air fryer \\\"ready stock\\\"\",\n"
                         "    \"caption\": \"" + v.caption + "\",\n    \"playCount\": 412000,\n"
                         "    \"likeCount\": 51200\n  },\n  \"comments\": [\n    {\n      \"text\": \"text c0\",\n"
                         "      \"likeCount\": 300,\n      \"pinned\": true\n    },\n    {\n"
                         "      \"text\": \"Postage ke Sabah berapa? 😅\",\n"));
  Json sent = Json::parse(user);
  ASSERT_EQ(sent["comments"].size(), 80u);
  EXPECT_EQ(sent["comments"].back()["text"], "text c79");
  EXPECT_EQ(sent["comments"].back()["pinned"], false);
}

TEST(ResearchDigest, PromptCarriesItsFourLines) {
  const std::string prompt = digestPrompt;
  // A word-for-word copy: a change to the prompt has to be made here too.
  EXPECT_EQ(prompt,
            "你在给马新 TikTok Shop 卖家做单条视频的评论压缩。只返回 JSON：\n"
            "{\"captionLanguage\":\"zh|en|ms|mixed\",\"hook\":\"一句话钩子\",\"commentThemes\":[{\"theme\":\"...\",\"count\":1,\"quote\":\"当地语言原句\"}],\"obstacles\":[\"...\"]}\n"
            "主题优先：尺码、电压、运费、ready stock、假货、和 Shopee 比价、是否值这个价、物流（东马/隔天达）、想看的下一支。\n"
            "quote 必须是评论原句，不要翻译。");
}

// Gives the digest of video v9 with one comment when the model replies with the given text.
// Exceptions from reading the reply pass through to the test.
CommentDigest digestOf(const std::string& answer) {
  FakeBrain brain;
  brain.scripts["digest"] = [answer](const testing::BrainCall&, int) { return answer; };
  return digestComments(brain, video("v9", 1), {comment("c")}, nullptr);
}

TEST(ResearchDigest, ReadsTheAnswerWithDefaults) {
  auto bare = digestOf("{}");
  EXPECT_EQ(bare.videoId, "v9");
  EXPECT_EQ(bare.captionLanguage, "mixed");
  // With no hook in the reply, the video's title stands in.
  EXPECT_EQ(bare.hook, "title v9");
  EXPECT_TRUE(bare.commentThemes.empty());
  EXPECT_TRUE(bare.obstacles.empty());

  auto nulls = digestOf(R"({"captionLanguage":null,"hook":null})");
  EXPECT_EQ(nulls.captionLanguage, "mixed");
  EXPECT_EQ(nulls.hook, "title v9");

  // Text around the object is skipped. Of the six themes, those with an empty theme, no theme or
  // plain text instead of an object are dropped, leaving three. A count of 0 is kept, while a
  // missing count becomes 1.
  auto full = digestOf(R"(说明文字 {"captionLanguage":"","hook":"  开箱就炸鸡翅 ","commentThemes":[
      {"theme":"运费","count":12,"quote":"Postage to Sabah?"},
      {"theme":"","count":3},
      {"count":4,"quote":"no theme"},
      {"theme":"电压","count":0},
      {"theme":"假货"},
      "just text"
    ],"obstacles":["运费贵","东马慢"]} 以上)");
  EXPECT_EQ(full.captionLanguage, "");  // an empty text stays empty, nothing is trimmed
  EXPECT_EQ(full.hook, "  开箱就炸鸡翅 ");
  ASSERT_EQ(full.commentThemes.size(), 3u);
  EXPECT_EQ(full.commentThemes[0].theme, "运费");
  EXPECT_EQ(full.commentThemes[0].count, 12);
  EXPECT_EQ(full.commentThemes[0].quote, "Postage to Sabah?");
  EXPECT_EQ(full.commentThemes[1].theme, "电压");
  EXPECT_EQ(full.commentThemes[1].count, 0);
  EXPECT_EQ(full.commentThemes[2].count, 1);
  EXPECT_EQ(full.commentThemes[2].quote, "");
  EXPECT_EQ(full.obstacles, (std::vector<std::string>{"运费贵", "东马慢"}));

  // Values of the wrong JSON type fall back to the defaults instead of throwing.
  auto odd = digestOf(R"({"captionLanguage":5,"commentThemes":{"theme":"x"},"obstacles":"运费"})");
  EXPECT_EQ(odd.captionLanguage, "mixed");
  EXPECT_TRUE(odd.commentThemes.empty());
  EXPECT_TRUE(odd.obstacles.empty());
}

TEST(ResearchDigest, PassesFailuresOn) {
  EXPECT_THROW(digestOf("没有对象"), std::runtime_error);
  EXPECT_THROW(digestOf("{\"hook\": }"), std::exception);
  CancelToken token;
  // Fired before the call, so no digest may be produced and AbortError must come out.
  token.fire();
  FakeBrain brain;
  EXPECT_THROW(digestComments(brain, video("v", 1), {}, &token), AbortError);
}

TEST(ResearchDigest, FallbackUsesTheFirstComments) {
  auto v = video("v1", 1);
  // An empty title makes the hook come from the caption, cut after 40 characters, here in the
  // middle of "Sabah".
  v.title = "";
  v.caption = "Ready stock Kuala Lumpur, postage to Sabah/Sarawak explained.";
  auto one = fallbackDigest(v, {comment("a")});
  EXPECT_EQ(one.videoId, "v1");
  EXPECT_EQ(one.captionLanguage, "mixed");
  EXPECT_EQ(one.hook, "Ready stock Kuala Lumpur, postage to Sab");
  ASSERT_EQ(one.commentThemes.size(), 1u);
  EXPECT_EQ(one.commentThemes[0].theme, "评论原句");
  EXPECT_EQ(one.commentThemes[0].count, 1);
  EXPECT_EQ(one.commentThemes[0].quote, "text a");
  EXPECT_EQ(one.obstacles, (std::vector<std::string>{"text a"}));

  auto titled = video("v2", 1);
  // Four comments go in and three are used: "d" appears in neither the themes nor the obstacles.
  auto many = fallbackDigest(titled, {comment("a"), comment("b"), comment("c"), comment("d")});
  EXPECT_EQ(many.hook, "title v2");
  EXPECT_EQ(many.commentThemes.size(), 3u);
  EXPECT_EQ(many.obstacles, (std::vector<std::string>{"text a", "text b", "text c"}));
}

}  // namespace
}  // namespace zindra
