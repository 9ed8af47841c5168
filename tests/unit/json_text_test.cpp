// A record's JSON text written straight from its members is the same, byte
// for byte, as the text of its JSON tree: sessions as a run makes them, and
// stored ones with every form the stored-order rules keep.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "brains/demo_brain.h"
#include "core/json.h"
#include "core/json_text.h"
#include "core/records.h"
#include "research/run.h"
#include "sources/mock_source.h"

using namespace zindra;

namespace {

std::string treeText(const ResearchSession& session) { return compactJson(toJson(session)); }

}  // namespace

TEST(JsonText, ARunsSessionIsWrittenAsItsTreeIs) {
  DemoBrain brain;
  MockVideoSource source(0);
  ResearchSession session =
      runResearch({.country = Country::MY, .keyword = "空气炸锅", .source = source, .brain = brain});
  ASSERT_FALSE(session.commentsByVideo.empty());
  EXPECT_EQ(compactJsonOf(session), treeText(session));

  // Texts that need escaping, odd numbers, and a comment's text that is not
  // UTF-8 (written with U+FFFD by the tree's own rule).
  CommentRecord& comment = session.commentsByVideo.front().second.front();
  comment.text = std::string("tab\there \"quoted\" back\\slash\nline\r\f\b \x01\x1f\x7f ") + "\xE2\x80\xA8 emoji 😀";
  session.commentsByVideo.front().second.at(1).text = "bad \xC3\x28 byte \xED\xA0\x80 surrogate \xC0\xAF overlong";
  session.videos.front().playCount = 0.1 + 0.2;
  session.videos.at(1).playCount = -0.0;
  session.videos.at(2).playCount = 9007199254740993.0;
  session.videos.at(3).playCount = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(compactJsonOf(session), treeText(session));
}

// Texts are read eight bytes at a time: each character that needs a look of
// its own, at every place in and around such a block, with an escape before
// an invalid byte (the text is then left to the tree's writer whole).
TEST(JsonText, EveryCharacterIsWrittenAsTheTreeWritesItWhereverItFalls) {
  const std::string pieces[] = {
      // Escaped, then the plain ASCII at the check's edges (DEL, space).
      "\"", "\\", "\n", std::string(1, '\0'), "\x01", "\x1f", "\x7f", " ",
      // Well-formed: two, three and four bytes, and U+2028.
      "\xC3\xA9", "\xE7\xA9\xBA", "\xF0\x9F\x98\x80", "\xE2\x80\xA8",
      // Not UTF-8: a stray byte, a cut sequence, a surrogate, an overlong form.
      "\xff", "\xE7\xA9", "\xED\xA0\x80", "\xC0\xAF"};
  for (const std::string& piece : pieces) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (const std::string& after : {std::string(), std::string("x"), std::string(9, 'y'), std::string("\t\xff")}) {
        const std::string text = std::string(before, 'a') + piece + after;
        std::string written = "[";
        appendJsonString(written, text);
        EXPECT_EQ(written, "[" + compactJson(Json(text))) << testing::PrintToString(text);
      }
    }
  }
}

TEST(JsonText, StoredSessionsAreWrittenBackAsTheirTreeIs) {
  const std::string cases[] = {
      // Another order, a member this version does not know, one it cannot
      // read (a list where the coverage record belongs), and no brief.
      R"({"keyword":"风扇","future":{"x":[1,2.5,"y"]},"id":"r1","coverage":[1,2],"country":"SG",)"
      R"("videos":[{"id":"v1","playCount":1.5e21,"later":null}],"commentsByVideo":{"v1":[{"id":"c1","text":"a"}]}})",
      // A video id given twice in the comments.
      R"({"id":"r2","commentsByVideo":{"v1":[{"id":"c1"}],"v2":[],"v1":[{"id":"c2","text":"second"}]}})",
      // Members stored empty or null, and an unknown member named like a
      // member of a nested record.
      R"({"id":"r3","quoteCheck":null,"messages":[],"brief":{"markdown":"# b","id":"x"},"runCost":{}})",
      R"({})",
  };
  for (const std::string& stored : cases) {
    ResearchSession session = sessionFromJson(parseJson(stored));
    EXPECT_EQ(compactJsonOf(session), treeText(session)) << stored;
    // Members gained after reading come after the stored ones in both.
    session.messages.push_back({"user", "追问"});
    session.coverage.emplace();
    EXPECT_EQ(compactJsonOf(session), treeText(session)) << stored;
  }
}
