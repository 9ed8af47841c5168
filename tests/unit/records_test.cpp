// Stored records read leniently and written back in the documented form:
// members in order, absent optionals left out, unknown members kept after
// the known ones, briefs of earlier versions without the later members.
#include <gtest/gtest.h>

#include "core/records.h"

using namespace zindra;

namespace {

// The eight members that a brief of an earlier version has, with their empty values. The text is
// compared as it stands, so the order counts.
const char* const oldBrief =
    R"({"incomplete":false,"gaps":[],"heat":"","whyHit":"","commentCross":"","angles":"","markdown":"","sortRule":""})";
// The same eight followed by the six later members, which are written even when empty once a brief
// counts as current.
const char* const fullEmptyBrief =
    R"({"incomplete":false,"gaps":[],"heat":"","whyHit":"","commentCross":"","angles":"","markdown":"","sortRule":"",)"
    R"("verdict":"","heatHeadline":"","whyHitHeadline":"","whyHitPoints":[],"obstacles":[],"angleItems":[]})";

// The stored text takes the whole way from JSON to the record and back before one part is picked
// out. An empty pointer selects the entire session. at() throws if the part is missing, so a lost
// member fails the test rather than being compared as null.
std::string rewritten(const std::string& stored, const std::string& pointer) {
  return compactJson(toJson(sessionFromJson(Json::parse(stored))).at(Json::json_pointer(pointer)));
}

}  // namespace

TEST(Records, StoredSessionsReadLenientlyAndWriteBackInTheirDocumentedForm) {
  // A required member of the wrong type takes an empty value, while an optional one is dropped:
  // title null becomes "", but authorId 7 disappears. Nothing is converted between types, so
  // playCount "12" and videoHits "3" read as 0, and isPinned 1 reads as false.
  struct Case {
    const char* what;
    // Lists of text are the exception to dropping wrong types: their items are converted much as
    // JavaScript would do it, so 1 becomes "1", [2,3] becomes "2,3" and an object becomes "[object
    // Object]". Null gives an empty string, and the item keeps its place in the list.
    std::string stored;
    const char* pointer;
    // Whether a brief is current depends on a later member being there, not on its value:
    // {"verdict":null} brings all six later members into the output, while a brief with none of
    // them is written without any. At session level, a null quoteCheck is left out, but coverage
    // [] and runCost 0 come back unchanged although they are not objects. savedAt is unknown, so
    // it moves from first to last.
    std::string written;
  } cases[] = {
      {"members of the wrong type read as their defaults; integral numbers lose their fraction",
       R"({"videos":[{"id":5,"title":null,"caption":"c","author":true,"authorId":7,"playCount":"12",)"
       R"("likeCount":3.5,"commentCount":null,"shareCount":"x","createTime":1700000000.0,"url":null,)"
       R"("matchedKeyword":["a"]}]})",
       "/videos",
       R"([{"id":"","title":"","caption":"c","author":"","playCount":0,"likeCount":3.5,"commentCount":0,)"
       R"("createTime":1700000000,"matchedKeyword":""}])"},
      {"optionals are written in their places when present",
       R"({"videos":[{"url":"https://v/1","shareCount":0.4,"authorId":"a1","id":"v1"}]})", "/videos",
       R"([{"id":"v1","title":"","caption":"","author":"","authorId":"a1","playCount":0,"likeCount":0,)"
       R"("commentCount":0,"shareCount":0.4,"createTime":0,"url":"https://v/1","matchedKeyword":""}])"},
      {"a term without a kept flag reads as not kept; unknown members follow the known ones",
       R"({"wordPack":{"note":"n","terms":[{"term":"a"},{"term":"b","lang":"ms","kept":"yes","droppedReason":null},)"
       R"({"extra":1,"kept":true,"droppedReason":"无结果"}],"input":"空气炸锅"}})",
       "/wordPack",
       R"({"input":"空气炸锅","country":"","terms":[{"term":"a","lang":"","kept":false},)"
       R"({"term":"b","lang":"ms","kept":false},{"term":"","lang":"","kept":true,"droppedReason":"无结果","extra":1}],)"
       R"("note":"n"})"},
      {"list items of any kind read as text; a theme that is no object reads as an empty theme",
       R"({"digests":[{"videoId":"v","commentThemes":[{"theme":"t"},4],"obstacles":[1,null,"a",{"x":1},[2,3],true]}]})",
       "/digests",
       R"([{"videoId":"v","captionLanguage":"","hook":"","commentThemes":[{"theme":"t","count":0,"quote":""},)"
       R"({"theme":"","count":0,"quote":""}],"obstacles":["1","","a","[object Object]","2,3","true"]}])"},
      {"a brief of an earlier version is written back without the later members",
       R"({"brief":{"incomplete":1,"gaps":"x","heat":"h","sortRule":"s","extraNote":"n"}})", "/brief",
       R"({"incomplete":false,"gaps":[],"heat":"h","whyHit":"","commentCross":"","angles":"","markdown":"",)"
       R"("sortRule":"s","extraNote":"n"})"},
      {"a brief that is no object reads as an empty brief of an earlier version", R"({"brief":3})", "/brief",
       oldBrief},
      {"one later member, even null, makes a brief current", R"({"brief":{"verdict":null}})", "/brief",
       fullEmptyBrief},
      {"obstacle and angle items read leniently, an absent kind as empty",
       R"({"brief":{"obstacles":[{"theme":"运费","videoHits":"3","videoTotal":10}],"angleItems":[{"do":"拍","x":[]}]}})",
       "/brief",
       R"({"incomplete":false,"gaps":[],"heat":"","whyHit":"","commentCross":"","angles":"","markdown":"",)"
       R"("sortRule":"","verdict":"","heatHeadline":"","whyHitHeadline":"","whyHitPoints":[],)"
       R"("obstacles":[{"theme":"运费","videoHits":0,"videoTotal":10,"commentCount":0,"quote":"","kind":""}],)"
       R"("angleItems":[{"title":"","do":"拍","evidence":"","quote":"","x":[]}]})"},
      {"session members in order, unknown ones last; null evidence is absent, other evidence kept as written",
       R"({"savedAt":1,"messages":[{"at":2,"role":"user","content":"q"}],"id":"r","dataMode":5,"sourceId":null,)"
       R"("quoteCheck":null,"coverage":[],"runCost":0,)"
       R"("commentsByVideo":{"v1":"x","v2":[{"id":"c","likeCount":0.4,"isPinned":1,"authorLiked":true}]}})",
       "",
       R"({"id":"r","country":"","keyword":"","wordPack":{"input":"","country":"","terms":[]},"videos":[],)"
       R"("commentsByVideo":{"v1":[],"v2":[{"id":"c","videoId":"","text":"","likeCount":0.4,"isPinned":false,)"
       R"("authorLiked":true}]},"digests":[],"brief":)" +
           std::string(oldBrief) +
           R"(,"messages":[{"role":"user","content":"q","at":2}],"coverage":[],"runCost":0,"savedAt":1})"},
      {"comments by video that are no object read as none", R"({"commentsByVideo":[["v1",[]]]})",
       "/commentsByVideo", "{}"},
      {"a session that is no object reads as an empty one", "[1]", "",
       R"({"id":"","country":"","keyword":"","wordPack":{"input":"","country":"","terms":[]},"videos":[],)"
       R"("commentsByVideo":{},"digests":[],"brief":)" +
           std::string(oldBrief) + R"(,"messages":[]})"},
  };
  // Comparing the compact text instead of parsed JSON makes member order and number format count,
  // such as 1700000000 for a stored 1700000000.0.
  for (const Case& c : cases) EXPECT_EQ(rewritten(c.stored, c.pointer), c.written) << c.what;
}

TEST(Records, RecordsMadeInMemoryWriteTheirDefaultsAndOnlyTheLaterBriefMembersFilledIn) {
  Brief earlier;
  // With this flag off, a later member is written only if it holds something. Here verdict and
  // angleItems appear, and the other four, which are empty, are left out, so an old brief does not
  // gain empty members by being saved.
  earlier.hasStructuredMembers = false;
  earlier.verdict = "先拍运费";
  earlier.angleItems.push_back(AngleItem{"拍运费", "开场回答", "10/10", "Postage?", Json::object()});
  EXPECT_EQ(compactJson(toJson(earlier)),
            R"({"incomplete":false,"gaps":[],"heat":"","whyHit":"","commentCross":"","angles":"","markdown":"",)"
            R"("sortRule":"","verdict":"先拍运费","angleItems":[{"title":"拍运费","do":"开场回答","evidence":"10/10",)"
            R"("quote":"Postage?"}]})");
  // A brief made in memory starts as a current one, so all its later members are written although
  // they are empty.
  EXPECT_EQ(compactJson(toJson(Brief{})), fullEmptyBrief);

  // The struct's own defaults are what a new record writes.
  EXPECT_EQ(compactJson(toJson(WordPackTerm{})), R"({"term":"","lang":"","kept":true})");
  // kind starts as "buy" in a new item, but a stored item without a kind reads as "". The two
  // defaults differ on purpose in these tests, as they do for a term's kept flag: true when new,
  // false when absent from stored JSON.
  EXPECT_EQ(compactJson(toJson(ObstacleItem{})),
            R"({"theme":"","videoHits":0,"videoTotal":0,"commentCount":0,"quote":"","kind":"buy"})");
  // Another such pair: a new theme counts 1, while a stored theme without a count reads as 0.
  EXPECT_EQ(compactJson(toJson(CommentTheme{})), R"({"theme":"","count":1,"quote":""})");

  // A kept member never overrides a known one of the same name.
  VideoRecord video;
  video.id = "v1";
  // Of the two extra members, "id" clashes with a field of the record and is dropped in favour of
  // "v1"; "later" clashes with nothing and is written after matchedKeyword. The unset optionals
  // authorId, shareCount and url do not appear at all.
  video.extra = {{"id", "other"}, {"later", 1}};
  EXPECT_EQ(compactJson(toJson(video)),
            R"({"id":"v1","title":"","caption":"","author":"","playCount":0,"likeCount":0,"commentCount":0,)"
            R"("createTime":0,"matchedKeyword":"","later":1})");

  EXPECT_EQ(compactJson(toJson(ProgressEvent{"comments", "正在拉评论", 3, 10})),
            R"({"phase":"comments","message":"正在拉评论","current":3,"total":10})");
  // Progress without numbers leaves both members out instead of writing null or 0, so a reader can
  // tell an unknown total from an empty one.
  EXPECT_EQ(compactJson(toJson(ProgressEvent{"brief", "写 brief", std::nullopt, std::nullopt})),
            R"({"phase":"brief","message":"写 brief"})");
}
