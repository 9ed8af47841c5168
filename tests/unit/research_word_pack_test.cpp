/*
 * Drives the building of a word pack from a scripted model answer to the cleaned list of search
 * terms. A FakeBrain returns the answer text through its "wordPack" script, expandWordPack turns
 * it into a pack, and termsOf reduces the pack to pairs that can be compared. Packs edited by hand
 * go through checkedWordPack instead, and simpleWordPack builds one with no brain at all. The
 * limit on terms is applied differently on the first two paths: a long model answer is cut, while
 * an edited pack over the limit is refused.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "research/word_pack.h"
#include "research_fakes.h"
#include "support/failure_of.h"

namespace zindra {
namespace {

using testing::FakeBrain;
using testing::Failure;
using testing::failureOf;

// Keeps the order of the terms, so comparisons also check position. The kept flag and the dropped
// reason are left out and need their own checks.
std::vector<std::pair<std::string, std::string>> termsOf(const WordPack& pack) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& t : pack.terms) out.emplace_back(t.term, t.lang);
  return out;
}

// The script ignores the call it is given, so the result depends on the answer, keyword and
// country alone.
WordPack expandWith(const std::string& answer, const std::string& keyword, const std::string& country) {
  FakeBrain brain;
  brain.scripts["wordPack"] = [answer](const testing::BrainCall&, int) { return answer; };
  return expandWordPack(keyword, countryOrRefuse(country), brain, nullptr);
}

TEST(ResearchWordPack, SendsThePromptAndTheCountryLabel) {
  FakeBrain brain;
  CancelToken token;
  expandWordPack("空气炸锅", Country::SG, brain, &token);
  ASSERT_EQ(brain.calls.size(), 1u);
  EXPECT_EQ(brain.calls[0].user, "国家：新加坡\n中文词：空气炸锅");
  // Compares addresses: the brain must get the caller's own token, or firing it would not reach
  // the model call.
  EXPECT_EQ(brain.calls[0].signal, &token);
  const std::string prompt = wordPackPrompt;
  EXPECT_TRUE(startsWith(prompt, "你是马新 TikTok Shop 卖家的搜词助手。"));
  EXPECT_TRUE(contains(prompt, "\n只返回 JSON：{\"terms\":[{\"term\":\"...\",\"lang\":\"zh|en|ms\"}]}\n规则：\n"));
  EXPECT_TRUE(contains(prompt, "- 每语种 1\u20133 个短词"));
  EXPECT_TRUE(endsWith(prompt, "\n- 保留用户原词（华语）。"));
  // Six newlines make seven lines; a rule added to or lost from the prompt shows up here.
  EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 6);
}

struct ExpandCase {
  const char* name;
  std::string country;
  std::string keyword;
  std::string answer;
  std::vector<std::pair<std::string, std::string>> expected;
};

// Repeats among the model's terms are matched without regard to case, but the keyword must match
// exactly once trimmed. So keyword "Air Fryer" with answer "air fryer" gives both, the keyword in
// front as zh, while "  空气炸锅 " counts as the keyword and keeps its place and its language.
TEST(ResearchWordPack, CleansTheBrainsTerms) {
  const std::vector<ExpandCase> cases = {
      {"malay dropped for SG", "SG", "空气炸锅",
       R"({"terms":[{"term":"空气炸锅","lang":"zh"},{"term":"air fryer","lang":"en"},{"term":"penggoreng udara","lang":"ms"}]})",
       {{"空气炸锅", "zh"}, {"air fryer", "en"}}},
      {"malay kept for MY", "MY", "空气炸锅",
       R"({"terms":[{"term":"空气炸锅","lang":"zh"},{"term":"penggoreng udara","lang":"ms"}]})",
       {{"空气炸锅", "zh"}, {"penggoreng udara", "ms"}}},
      {"case-insensitive repeat, first wins", "MY", "空气炸锅",
       R"({"terms":[{"term":"Air Fryer","lang":"en"},{"term":"air fryer","lang":"ms"},{"term":"空气炸锅"}]})",
       {{"Air Fryer", "en"}, {"空气炸锅", "zh"}}},
      {"keyword missing goes in front", "SG", "空气炸锅", R"({"terms":[{"term":"air fryer","lang":"en"}]})",
       {{"空气炸锅", "zh"}, {"air fryer", "en"}}},
      {"keyword kept where the brain put it", "SG", "空气炸锅",
       R"({"terms":[{"term":"air fryer","lang":"en"},{"term":"  空气炸锅 ","lang":"en"}]})",
       {{"air fryer", "en"}, {"空气炸锅", "en"}}},
      {"keyword differing in case is still added", "SG", "Air Fryer", R"({"terms":[{"term":"air fryer","lang":"en"}]})",
       {{"Air Fryer", "zh"}, {"air fryer", "en"}}},
      {"empty list", "MY", "空气炸锅", R"({"terms":[]})", {{"空气炸锅", "zh"}}},
      {"missing list", "MY", "空气炸锅", R"({"words":["x"]})", {{"空气炸锅", "zh"}}},
      {"terms not a list", "MY", "空气炸锅", R"({"terms":"air fryer"})", {{"空气炸锅", "zh"}}},
      {"unknown or missing language becomes zh", "MY", "空气炸锅",
       R"({"terms":[{"term":"friteuse","lang":"fr"},{"term":"fryer"},{"term":"EN fryer","lang":"EN"}]})",
       {{"空气炸锅", "zh"}, {"friteuse", "zh"}, {"fryer", "zh"}, {"EN fryer", "zh"}}},
      {"wrong types and blanks skipped", "MY", "空气炸锅",
       R"({"terms":["air fryer",{"term":42,"lang":"en"},{"term":"  ","lang":"en"},null,{"term":"fryer","lang":7}]})",
       {{"空气炸锅", "zh"}, {"fryer", "zh"}}},
      {"fenced answer with prose", "SG", "空气炸锅",
       "好的：\n```json\n{\"terms\":[{\"term\":\"air fryer\",\"lang\":\"en\"}]}\n```",
       {{"空气炸锅", "zh"}, {"air fryer", "en"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordPack pack = expandWith(c.answer, c.keyword, c.country);
    EXPECT_EQ(pack.input, c.keyword);
    EXPECT_EQ(pack.country, c.country);
    EXPECT_EQ(termsOf(pack), c.expected);
    // Terms that cleaning rejects are absent from the pack, not marked as dropped, so whatever
    // remains is switched on and carries no reason.
    for (const auto& t : pack.terms) {
      EXPECT_TRUE(t.kept);
      EXPECT_FALSE(t.droppedReason.has_value());
    }
  }
}

// A model that answers with hundreds of terms does not make a run of
// hundreds of searches; the keyword keeps its place wherever it stands.
TEST(ResearchWordPack, ALongAnswerIsCutToTheLimitKeepingTheKeyword) {
  // An index of -1 matches no position, which gives an answer without the keyword.
  auto answerOf = [](int count, int keywordAt) {
    Json terms = Json::array();
    for (int i = 0; i < count; ++i) {
      terms.push_back(i == keywordAt ? Json{{"term", "空气炸锅"}, {"lang", "zh"}}
                                     : Json{{"term", "term " + std::to_string(i)}, {"lang", "en"}});
    }
    return compactJson(Json{{"terms", terms}});
  };
  // The positions stand for a keyword that is missing, first, inside the limit and far past it. At
  // 500 a plain cut would lose it, so an ordinary term has to give way.
  for (int keywordAt : {-1, 0, 5, 500}) {
    SCOPED_TRACE(keywordAt);
    WordPack pack = expandWith(answerOf(1000, keywordAt), "空气炸锅", "MY");
    ASSERT_EQ(pack.terms.size(), maxKeptTerms);
    EXPECT_EQ(std::count_if(pack.terms.begin(), pack.terms.end(), [](const auto& t) { return t.term == "空气炸锅"; }), 1);
    // Missing, it goes in front; given, it stays where the model put it.
    EXPECT_EQ(pack.terms[0].term, keywordAt <= 0 ? "空气炸锅" : "term 0");
  }
}

TEST(ResearchWordPack, AnEditedPackLosesItsBlankTermsAndIsHeldToTheLimit) {
  // Lays the terms out in three runs: switched on, switched off, then blank. Blank ones alternate
  // between an empty string and whitespace that includes the ideographic space.
  auto packOf = [](int kept, int switchedOff, int blank) {
    WordPack pack = simpleWordPack("空气炸锅", Country::SG);
    pack.terms.clear();
    for (int i = 0; i < kept + switchedOff + blank; ++i) {
      WordPackTerm& term = pack.terms.emplace_back();
      term.term = i < kept + switchedOff ? "词" + std::to_string(i) : std::string(i % 2 ? "" : " \t\u3000");
      term.lang = "zh";
      // Blank terms are switched on too, so 3 real and 400 blank terms pass only if blanks are
      // removed before the limit is counted.
      term.kept = i < kept || i >= kept + switchedOff;
    }
    return pack;
  };
  EXPECT_EQ(checkedWordPack(packOf(12, 30, 5)).terms.size(), 42u) << "terms switched off do not count";
  EXPECT_EQ(checkedWordPack(packOf(3, 0, 400)).terms.size(), 3u) << "blank terms are dropped, kept or not";
  // Unlike a model's answer, a user's selection is not shortened silently: the error gives the
  // count so the user can choose what to turn off.
  const Failure refused = failureOf([&] { checkedWordPack(packOf(10000, 0, 0)); });
  EXPECT_EQ(refused, (Failure{"bad_word_pack", "词包最多搜 12 个词，这里勾选了 10000 个；请关掉一些再开始。", "(none)"}));
}

TEST(ResearchWordPack, PassesEveryFailureOn) {
  FakeBrain failing;
  failing.scripts["wordPack"] = [](const testing::BrainCall&, int) -> std::string {
    throw ZindraError("brain_http", "模型请求失败");
  };
  EXPECT_THROW(expandWordPack("空气炸锅", Country::MY, failing, nullptr), ZindraError);

  // An answer without JSON surfaces as a plain exception. The ZindraError handler stands first so
  // that one fails the test instead of reaching the general handler.
  try {
    expandWith("no json here", "空气炸锅", "MY");
    FAIL() << "expected a failure";
  } catch (const ZindraError&) {
    FAIL() << "not a ZindraError";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "模型没有返回 JSON 对象");
  }
  EXPECT_THROW(expandWith("{\"terms\": [}", "空气炸锅", "MY"), std::exception);

  CancelToken token;
  // Fired before the call starts, the stop must come out as AbortError rather than as a pack
  // holding only the keyword.
  token.fire();
  FakeBrain brain;
  EXPECT_THROW(expandWordPack("空气炸锅", Country::MY, brain, &token), AbortError);
}

// For MY the pack gains a second, English term made of the keyword plus " Malaysia"; for SG the
// keyword stands alone.
TEST(ResearchWordPack, SimplePackByCountry) {
  WordPack my = simpleWordPack("空气炸锅", Country::MY);
  EXPECT_EQ(termsOf(my), (std::vector<std::pair<std::string, std::string>>{{"空气炸锅", "zh"},
                                                                           {"空气炸锅 Malaysia", "en"}}));
  EXPECT_EQ(my.input, "空气炸锅");
  EXPECT_EQ(my.country, "MY");
  EXPECT_TRUE(my.terms[1].kept);

  WordPack sg = simpleWordPack("空气炸锅", Country::SG);
  EXPECT_EQ(termsOf(sg), (std::vector<std::pair<std::string, std::string>>{{"空气炸锅", "zh"}}));
  EXPECT_EQ(sg.country, "SG");
}

}  // namespace
}  // namespace zindra
