// Quotes looked up in the session's own comments: what counts as the same
// text, where a found quote points, and how the result reads.
#include <gtest/gtest.h>

#include "research/quote_check.h"

using namespace zindra;

namespace {

CommentRecord comment(const std::string& id, const std::string& videoId, const std::string& text) {
  CommentRecord c;
  c.id = id;
  c.videoId = videoId;
  c.text = text;
  return c;
}

// c1 and c4 hold the same text under different videos, so the id that comes back shows which video
// was searched first. c3 has a double space and a blank line inside it, for the folding of white
// space on the comment's side.
const CommentsByVideo storedComments = {
    {"v1",
     {comment("c1", "v1", "Postage to Sabah berapa? 🔥"),
      comment("c2", "v1", "Caf\u00e9 ready stock ke? Nak order 2 unit")}},  // é precomposed
    {"v2", {comment("c3", "v2", "Shopee  cheaper\n\nsia"), comment("c4", "v2", "Postage to Sabah berapa? 🔥")}},
    // A family joined by U+200D, a flag of two regional indicators, a thumb
    // with a skin tone.
    {"v3",
     {comment("c5", "v3", "Satu keluarga pakai 👨\u200d👩\u200d👧 best"),
      comment("c6", "v3", "Hantar ke 🇲🇾 Sabah? 👍\U0001F3FD")}},
};

}  // namespace

TEST(QuoteCheck, AQuoteIsFoundWhenItIsACommentOrAContiguousPartOfOne) {
  // A match may start or end inside a word ("eady sto" is found in "ready stock") but not inside a
  // character as the reader sees it. The bytes of "ke 🇲" do occur in c6, yet the match would end
  // between the two halves of the flag, so it is refused. The same rule refuses the thumb without
  // its skin tone and either end of the joined family.
  struct Case {
    const char* name;
    std::string quote;
    std::string ownVideo;  // a digest's video; empty for brief-wide items
    std::string commentId;  // empty: not found
    std::string videoId;
  } cases[] = {
      {"exact", "Postage to Sabah berapa? 🔥", "", "c1", "v1"},
      {"extra white space in the quote", "  Postage to   Sabah\tberapa?\u3000🔥 ", "", "c1", "v1"},
      {"white space runs in the comment", "Shopee cheaper sia", "", "c3", "v2"},
      {"decomposed against precomposed", "Cafe\u0301 ready stock ke?", "", "c2", "v1"},
      {"a different emoji", "Postage to Sabah berapa? 😂", "", "", ""},
      {"letter case counts", "postage to sabah berapa? 🔥", "", "", ""},
      {"part of a longer comment", "ready stock ke? Nak", "", "c2", "v1"},
      {"a broken-off word still matches", "eady sto", "", "c2", "v1"},
      {"own video first", "Postage to Sabah berapa? 🔥", "v2", "c4", "v2"},
      {"another video's comment", "Shopee cheaper sia", "v1", "c3", "v2"},
      {"invented", "Free shipping to Sarawak kan?", "", "", ""},
      // Quotes end on whole characters as the reader sees them.
      {"a whole joined emoji", "pakai 👨\u200d👩\u200d👧 best", "", "c5", "v3"},
      {"half a joined emoji", "pakai 👨\u200d👩", "", "", ""},
      {"the tail of a joined emoji", "👧 best", "", "", ""},
      {"a whole flag", "ke 🇲🇾 Sabah", "", "c6", "v3"},
      {"half a flag", "ke 🇲", "", "", ""},
      {"the other half of a flag", "🇾 Sabah", "", "", ""},
      {"a thumb without its skin tone", "Sabah? 👍", "", "", ""},
      {"a thumb with it", "Sabah? 👍\U0001F3FD", "", "c6", "v3"},
  };
  for (const Case& c : cases) {
    // The third member, the quote's own video, sets a preference and not a limit. With "v2" the
    // postage quote gives c4 instead of c1, while "Shopee cheaper sia" with "v1" is still found in
    // v2.
    QuoteCheckResult result = checkQuotes({{c.quote, "angles/0", c.ownVideo}}, storedComments);
    ASSERT_EQ(result.quotes.size(), 1u) << c.name;
    const QuoteCheck& check = result.quotes[0];
    EXPECT_EQ(check.found, !c.commentId.empty()) << c.name;
    // An absent id reads as the empty string here, which is how the table writes "not found".
    EXPECT_EQ(check.commentId.value_or(""), c.commentId) << c.name;
    EXPECT_EQ(check.videoId.value_or(""), c.videoId) << c.name;
    EXPECT_EQ(check.text, c.quote) << c.name;  // shown as the brief has it
  }
}

TEST(QuoteCheck, PlacesNumberTheReportsListsAndTheResultReadsAsTheCountLine) {
  AngleItem angle;
  angle.title = "拍运费";
  angle.quote = "Postage to Sabah berapa? 🔥";
  AngleItem noQuote;
  noQuote.title = "拍开箱";
  // A blank quote gets no place at all, so it does not count in the total either.
  noQuote.quote = "  ";
  ObstacleItem buy;
  buy.theme = "运费";
  buy.quote = "Postage RM50 mahal gila";  // made up
  ObstacleItem wish;
  wish.theme = "想看安装";
  // The kind decides the list: "content" goes under contentWants, while buy keeps the default kind
  // and goes under obstacles.
  wish.kind = "content";
  wish.quote = "Shopee cheaper sia";
  CommentDigest digest;
  digest.videoId = "v2";
  // The first theme has no quote and is left out, but it still uses up its index, so the second
  // one is found at commentThemes/1.
  digest.commentThemes = {{"比价", 2, "", Json::object()}, {"运费", 1, "Postage to Sabah", Json::object()}};

  // wish and buy arrive in one list but are numbered within their own kinds. buy is second here
  // and still becomes obstacles/0, not obstacles/1.
  auto places = quotePlaces({angle, noQuote}, {wish, buy}, {digest});
  // "Postage to Sabah" is part of both c1 and c4. The digest's quote carries its video v2, so c4
  // is the expected answer, while the angle's quote has no video and gets c1.
  QuoteCheckResult result = checkQuotes(places, storedComments);
  // Four places hold a quote: one angle, one wish, one obstacle and one digest theme. Only the
  // made-up obstacle quote fails, hence 3/4.
  EXPECT_EQ(quoteCountText(result), "原话核对：3/4 句在样本评论里");
  // A found quote writes its ids and no note; one that is not found writes a note and no ids. The
  // matcher number is part of this text, so a change to quoteMatcher has to be made here as well.
  EXPECT_EQ(compactJson(toJson(result)),
            R"({"found":3,"total":4,"countText":"原话核对：3/4 句在样本评论里","quotes":[)"
            R"({"text":"Postage to Sabah berapa? 🔥","found":true,"commentId":"c1","videoId":"v1","where":"angles/0"},)"
            R"({"text":"Shopee cheaper sia","found":true,"commentId":"c3","videoId":"v2","where":"contentWants/0"},)"
            R"({"text":"Postage RM50 mahal gila","found":false,"where":"obstacles/0","note":"样本评论里没找到这句原话"},)"
            R"({"text":"Postage to Sabah","found":true,"commentId":"c4","videoId":"v2","where":"digests/0/commentThemes/1"}],)"
            R"("matcher":1})");
}

TEST(QuoteCheck, AVerdictThisMatcherKeptIsTakenAndAnyOtherIsLookedUpAgain) {
  // Kept verdicts that a fresh look-up would not give: "invented" found, a
  // real comment not found.
  QuoteCheckResult earlier = checkQuotes({{"Free shipping to Sarawak kan?", "angles/0", ""}, {"Shopee cheaper sia", "angles/1", ""}}, storedComments);
  earlier.quotes[0].found = true;
  earlier.quotes[0].commentId = "c9";
  earlier.quotes[1].found = false;
  earlier.quotes[1].commentId.reset();
  earlier.quotes[1].videoId.reset();
  QuoteCheckResult unstamped = earlier;
  unstamped.matcher.reset();
  QuoteCheckResult otherMatcher = earlier;
  // Any number other than the current one will do; a kept result from a higher matcher is looked
  // up again just like one with no number.
  otherMatcher.matcher = quoteMatcher + 1;

  struct Case {
    const char* name;
    const QuoteCheckResult* earlier;
    // Reuse is decided quote by quote. With another text at angles/1, the kept verdict for
    // angles/0 is still taken (true), while "Postage to Sabah" is looked up afresh and found
    // (true).
    std::string secondQuote;  // at angles/1
    bool firstFound, secondFound;
  } cases[] = {
      {"kept by this matcher", &earlier, "Shopee cheaper sia", true, false},
      {"kept before matchers were written down", &unstamped, "Shopee cheaper sia", false, true},
      {"kept by another matcher", &otherMatcher, "Shopee cheaper sia", false, true},
      {"another text at the same place", &earlier, "Postage to Sabah", true, true},
      {"nothing kept", nullptr, "Shopee cheaper sia", false, true},
  };
  for (const Case& c : cases) {
    const QuoteCheckResult result =
        checkQuotes({{"Free shipping to Sarawak kan?", "angles/0", ""}, {c.secondQuote, "angles/1", ""}}, storedComments, c.earlier);
    ASSERT_EQ(result.quotes.size(), 2u) << c.name;
    EXPECT_EQ(result.quotes[0].found, c.firstFound) << c.name;
    EXPECT_EQ(result.quotes[1].found, c.secondFound) << c.name;
    EXPECT_EQ(result.quotes[1].text, c.secondQuote) << c.name;
    // The count has to follow the verdicts returned, whether kept or fresh: with both kept by this
    // matcher it is 1 + 0 = 1.
    EXPECT_EQ(result.found, int(c.firstFound) + int(c.secondFound)) << c.name;
    // The result carries the current matcher's number even if its verdicts were taken over, so it
    // can itself be passed as the earlier result next time.
    EXPECT_EQ(result.matcher, quoteMatcher) << c.name;
  }
}

// The comparable form takes a short way for text that is already NFC (all
// ASCII, and most comments) and the full normalisation for the rest; both
// must give what normalising everything would.
TEST(QuoteCheck, TheComparableFormIsNfcWithWhiteSpaceFoldedAndTrimmed) {
  // Reordering matters before composing: in a + U+0302 + U+0323 the dot below sorts ahead of the
  // circumflex, and the three then compose to the single U+1EAD. White space is folded but never
  // removed between a letter and a mark, so "e", space, U+0301 does not become é. Each broken byte
  // sequence turns into U+FFFD, as with the lone 0xFF and the cut-off 0xC3 at the end.
  struct Case {
    const char* name;
    std::string text;
    std::string comparable;
  } cases[] = {
      {"empty", "", ""},
      {"only white space", " \t\r\n\u3000\u00a0 ", ""},
      {"plain ASCII", "Postage to Sabah berapa?", "Postage to Sabah berapa?"},
      {"ASCII runs and ends", "  ready\t\tstock \r\n ke?  ", "ready stock ke?"},
      {"vertical tab and form feed are white space, file separators are not", "\x0bx\x0c\x1cy\x1f",
       "x \x1cy\x1f"},
      {"NBSP, NEL, line separator, ideographic space, BOM", "a\u00a0\u0085b\u2028\u3000c\ufeffd", "a b c d"},
      {"zero-width space and joiner are not white space", "a\u200bb\u200dc", "a\u200bb\u200dc"},
      {"Chinese with an ideographic space", "东马\u3000\u3000运费", "东马 运费"},
      {"decomposed accent composed", "Cafe\u0301 ready", "Caf\u00e9 ready"},
      {"marks out of order are reordered and composed", "a\u0302\u0323", "\u1ead"},
      {"singletons replaced", "\u212b \u2126 \uf900", "\u00c5 \u03a9 \u8c48"},
      {"Hangul jamo composed", "\u1100\u1161\u11a8", "\uac01"},
      {"a composition exclusion decomposed", "\u0958", "\u0915\u093c"},
      {"a mark after leading white space", " \u0301x", "\u0301x"},
      {"white space between a letter and its mark", "e \u0301", "e \u0301"},
      {"non-NFC text with white space runs", "  Cafe\u0301\t\tsia ", "Caf\u00e9 sia"},
      {"emoji sequences untouched", "👨\u200d👩\u200d👧  🇲🇾 👍\U0001F3FD", "👨\u200d👩\u200d👧 🇲🇾 👍\U0001F3FD"},
      {"broken UTF-8 replaced", "ab\xff  cd\xc3", "ab\ufffd cd\ufffd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(comparableText(c.text), c.comparable) << c.name;
    // Applying the function to its own result must change nothing. This also sends every expected
    // form, which is NFC already, through the function, so a case that needed the full
    // normalisation is followed by one that does not.
    EXPECT_EQ(comparableText(c.comparable), c.comparable) << c.name << " (again)";
  }
}
