// The live source: the value readers, the mapping of tool results into
// records, the fitting of arguments, and the source over a scripted server.
#include <gtest/gtest.h>

#include <thread>

#include "core/errors.h"
#include "host/curl_http_client.h"
#include "support/scripted_mcp_server.h"
#include "sources/mcp_values.h"
#include "sources/mcp_video_source.h"

using namespace zindra;
using zindra::testing::McpReply;
using zindra::testing::rpcResult;
using zindra::testing::ScriptedMcpServer;
using zindra::testing::tikhubLikeTools;
using zindra::testing::tool;

namespace {

// The ids of the items of a list, by the video mapping ("-" for a dropped item).
std::string idsOf(const std::vector<Json>& items) {
  std::string out;
  for (const Json& item : items) {
    auto video = videoFromItem(item, "k");
    // The separator depends on `out` being non-empty. A dropped item still adds "-", so it keeps
    // its place in the text and later ids do not shift.
    out += (out.empty() ? "" : ",") + (video ? video->id : "-");
  }
  return out;
}

// Tags the value with its kind, so a numeric cursor 30 and a text cursor "30" give different texts
// and a change of type fails a test. A cursor that is neither number nor text reads as "null".
std::string textOfCursor(const Cursor& cursor) {
  if (const double* number = std::get_if<double>(&cursor)) return "number " + jsNumberText(*number);
  if (const std::string* text = std::get_if<std::string>(&cursor)) return "text " + *text;
  return "null";
}

// A live source over a scripted server whose tools/call answers `onCall`.
struct LiveSource {
  // Goes through the client's real sequence: `server` is a member and already built, so its
  // address is known here; the client is initialized, then lists the tools, then moves into the
  // source. The listing must come before the move, since `client` is given away there.
  LiveSource(ToolList tools, ScriptedMcpServer::ToolCall onCall) : server(tools, std::move(onCall)) {
    McpClient client(server.url(), "", http);
    client.initialize();
    ToolList listed = client.listTools();
    source = McpVideoSource::fromTools(std::move(client), listed, "custom");
  }
  // Takes the last recorded call, so at least one tools/call must have reached the server before
  // this is used.
  Json lastArguments() const { return server.callsOf("tools/call").back().message["params"]["arguments"]; }

  // Members are destroyed in reverse order, so the source goes first, while the HTTP client and
  // the server it was built with still exist. Keep `source` last.
  ScriptedMcpServer server;
  CurlHttpClient http;
  std::unique_ptr<McpVideoSource> source;
};

}  // namespace

// Sends each value through three readers at once. asCount gives 0 for anything that is not a
// plausible non-negative number, though it reads decimal text with white space around it, the
// ideographic space included. asText gives "" for null and JSON text for lists and objects. truth
// follows the JavaScript rule: "0" and {} are true, while "", 0 and null are false.
TEST(McpValues, ReadersAcceptAnyValue) {
  struct Case {
    Json value;
    double count;
    std::string text;
    bool truth;
  } cases[] = {
      {nullptr, 0, "", false},
      {12, 12, "12", true},
      {0, 0, "0", false},
      // Negative and implausibly large counts are a server's fault: missing.
      {-3.5, 0, "-3.5", true},
      {1e300, 0, "1e+300", true},
      {18446744073709551615u, 0, "18446744073709551615", true},
      {999999999999.0, 999999999999.0, "999999999999", true},
      {" 42 ", 42, " 42 ", true},
      {"\xE3\x80\x80" "7.5\n", 7.5, "\xE3\x80\x80" "7.5\n", true},
      {"1e3", 1000, "1e3", true},
      {"-12", 0, "-12", true},
      {"1.2万", 0, "1.2万", true},
      {"0x10", 0, "0x10", true},
      {"Infinity", 0, "Infinity", true},
      {"1e999", 0, "1e999", true},
      {"", 0, "", false},
      {"0", 0, "0", true},
      {true, 0, "true", true},
      {false, 0, "false", false},
      {Json::object(), 0, "{}", true},
      {Json::array({1, "a"}), 0, R"([1,"a"])", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asCount(c.value), c.count) << c.value;
    EXPECT_EQ(asText(c.value), c.text) << c.value;
    EXPECT_EQ(truth(c.value), c.truth) << c.value;
  }
  const Json number = 3;
  const Json list = Json::array({1});
  // A number is replaced by an empty object, so members can be looked up without a type check. A
  // list comes back unchanged, which means the result is not necessarily an object.
  EXPECT_EQ(asObject(number), Json::object());
  EXPECT_EQ(asObject(list), list);

  const Json item = {{"a", nullptr}, {"b", ""}, {"c", 5}};
  // Present means neither missing nor null. The null at "a" is skipped, but the empty text at "b"
  // ends the search, so the 5 at "c" is not reached.
  EXPECT_EQ(firstPresent(item, {"a", "b", "c"}), "");
  EXPECT_EQ(firstPresent(item, {"x", "a", "c"}), 5);
  EXPECT_TRUE(firstPresent(item, {"x", "a"}).is_null());
  EXPECT_TRUE(firstPresent(list, {"a"}).is_null());
}

// The lookup goes into `data` first and turns to the top level only when `data` is null or not a
// container. An empty aweme_list inside `data` therefore hides a filled one beside it, and a
// `data` that is itself a list gives nothing, although a bare list as the whole result is
// accepted. With both aweme_list and videos present, aweme_list wins.
TEST(McpVideoSource, VideoListsAreFoundUnderTheirKnownNames) {
  const Json a = {{"aweme_id", "a"}};
  const Json b = {{"aweme_id", "b"}};
  struct Case {
    Json result;
    std::string ids;
  } cases[] = {
      {{{"data", {{"search_item_list", {a, b}}}}}, "a,b"},
      {Json::array({a, b}), "a,b"},
      {{{"data", Json::array({a, b})}}, ""},
      {{{"data", {{"aweme_list", {a}}, {"videos", {b}}}}}, "a"},
      {{{"data", {{"itemList", {b}}}}}, "b"},
      {{{"data", {{"item_list", {a}}}}}, "a"},
      {{{"data", {{"search", {{"item_list", {b}}}}}}}, "b"},
      {{{"data", {{"aweme_list", Json::array()}}}, {"aweme_list", {a}}}, ""},
      {{{"data", nullptr}, {"aweme_list", {a}}}, "a"},
      {{{"aweme_list", {a, b}}}, "a,b"},
      {{{"data", "text"}, {"aweme_list", {b}}}, "b"},
      {{{"data", {{"videos", {a, 7, "x", Json::array({b}), b}}}}}, "a,-,-,-,b"},
      {"a text", ""},
      {{{"data", {{"videos", "not a list"}}}}, ""},
  };
  // The finder does not check the items. In the row with 7, "x" and a nested list it returns all
  // five, and the three misfits turn into "-" only when videoFromItem refuses them.
  for (const auto& c : cases) EXPECT_EQ(idsOf(videoListOf(c.result)), c.ids) << c.result;
}

// Follows the same preference for `data` as the video lists, with one difference: a bare list as
// the whole result counts as no comments here, where the video lookup would take it.
TEST(McpVideoSource, CommentListsAreFoundUnderTheirKnownNames) {
  const Json one = {{"cid", "1"}};
  struct Case {
    Json result;
    std::size_t count;
  } cases[] = {
      {{{"data", {{"comments", {one, one}}}}}, 2},
      {{{"data", {{"comment_list", {one}}}}}, 1},
      {{{"data", {{"list", {one, one, one}}}}}, 3},
      {{{"comments", {one}}}, 1},
      {{{"data", {{"comments", Json::array()}}}, {"comments", {one}}}, 0},
      {Json::array({one, one}), 0},
      {{{"data", Json::array({one})}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(commentListOf(c.result).size(), c.count) << c.result;
}

TEST(McpVideoSource, VideoItemsMapFromTheirFieldNames) {
  // The play_count beside the statistics is a decoy: the expected 1000 shows that counts are read
  // from the statistics object alone. The digg_count is text and must come out as the number 50.
  const Json tikhubItem = {
      {"aweme_id", "7301"},
      {"desc", "Air fryer review"},
      {"create_time", 1714000000},
      {"author", {{"uid", "u1"}, {"unique_id", "kl.kitchen"}, {"nickname", "KL"}}},
      {"statistics", {{"play_count", 1000}, {"digg_count", "50"}, {"comment_count", 7}, {"share_count", 2}}},
      {"share_url", "https://example.com/v/7301"},
      {"play_count", 999999}};
  auto video = videoFromItem(tikhubItem, "air fryer");
  ASSERT_TRUE(video);
  // Comparing the whole compact text pins the names and the order of the members as well as their
  // values. It also shows that desc fills both title and caption, and that unique_id is preferred
  // to nickname.
  EXPECT_EQ(compactJson(toJson(*video)),
            R"({"id":"7301","title":"Air fryer review","caption":"Air fryer review","author":"kl.kitchen",)"
            R"("authorId":"u1","playCount":1000,"likeCount":50,"commentCount":7,"shareCount":2,)"
            R"("createTime":1714000000,"url":"https://example.com/v/7301","matchedKeyword":"air fryer"})");

  // The emoji is one code point but two UTF-16 units, so a title cut at 80 units would fall in its
  // middle. The expected title stops before it, at 79 letters; a cut counted in code points would
  // have kept it.
  const std::string hundred = std::string(79, 'a') + "🔥" + std::string(19, 'b');
  // Each row checks one member. The long aweme_id is above 2^53, so reading it through a double
  // would change its digits. An empty unique_id still counts as present and gives an empty author
  // instead of the nickname. A null `statistics` gives way to `stats`, and a count outside both
  // objects is ignored.
  struct Case {
    Json item;
    std::string field;
    Json expected;  // null: the item is dropped
  } cases[] = {
      {{{"aweme_id", 7312345678901234567u}}, "id", "7312345678901234567"},
      {{{"id", 12}, {"video_id", "v"}}, "id", "12"},
      {{{"desc", "no id"}, {"aweme_id", ""}}, "id", nullptr},
      {{{"desc", "no id"}}, "id", nullptr},
      {{{"id", "x"}, {"desc", std::string(100, 'd')}}, "title", std::string(80, 'd')},
      {{{"id", "x"}, {"desc", std::string(100, 'd')}}, "caption", std::string(100, 'd')},
      {{{"id", "x"}, {"desc", hundred}}, "title", std::string(79, 'a')},
      {{{"id", "x"}, {"desc", nullptr}, {"title", "t"}}, "caption", "t"},
      {{{"id", "x"}, {"author", {{"unique_id", ""}, {"nickname", "nick"}}}}, "author", ""},
      {{{"id", "x"}, {"author_info", {{"nickname", "nick"}}}}, "author", "nick"},
      {{{"id", "x"}, {"author", "plain.handle"}}, "author", "plain.handle"},
      {{{"id", "x"}, {"author", {{"uid", "u"}}}}, "author", ""},
      {{{"id", "x"}, {"author", {{"uid", 99}}}}, "authorId", "99"},
      {{{"id", "x"}}, "authorId", ""},
      {{{"id", "x"}, {"stats", {{"playCount", " 12 "}}}}, "playCount", 12},
      {{{"id", "x"}, {"statistics", nullptr}, {"stats", {{"play", 5}}}}, "playCount", 5},
      {{{"id", "x"}, {"statistics", {{"play_count", "1.2万"}}}}, "playCount", 0},
      {{{"id", "x"}, {"statistics", {{"play_count", -5}}}}, "playCount", 0},
      {{{"id", "x"}, {"statistics", {{"digg_count", 2.5}}}}, "likeCount", 2.5},
      {{{"id", "x"}, {"statistics", {{"likes", 1e300}}}}, "likeCount", 0},
      {{{"id", "x"}, {"statistics", "12"}}, "playCount", 0},
      {{{"id", "x"}, {"play_count", 5}}, "playCount", 0},
      {{{"id", "x"}, {"createTime", "1714000000"}}, "createTime", 1714000000},
      {{{"id", "x"}, {"create_timestamp", -1.5}}, "createTime", 0},
      {{{"id", "x"}, {"shareUrl", 5}}, "url", "5"},
  };
  for (const auto& c : cases) {
    auto mapped = videoFromItem(c.item, "k");
    // Rows for dropped items leave the loop here, because the code below dereferences the
    // optional.
    if (c.expected.is_null()) {
      EXPECT_FALSE(mapped) << c.item;
      continue;
    }
    ASSERT_TRUE(mapped) << c.item;
    // Going through toJson lets a row name its member as text, whatever the type of that member in
    // the record.
    EXPECT_EQ(toJson(*mapped)[c.field], c.expected) << c.item;
  }
}

// An item needs an id or a text. Without an id, one is made from the video id and the first 12
// characters of the text, as in "abc_Postage to S". With neither, or with both empty, the item is
// dropped. Flags go by truth, so pinned "0" counts as pinned, and stick_position is read before
// is_pinned: its 0 wins over the true beside it.
TEST(McpVideoSource, CommentItemsMapFromTheirFieldNames) {
  struct Case {
    Json item;
    std::string json;  // "dropped" when the item is dropped
  } cases[] = {
      {{{"cid", "c1"}, {"text", "Harga?"}, {"digg_count", 3}, {"is_pinned", true}, {"user_digged", 1}},
       R"({"id":"c1","videoId":"abc","text":"Harga?","likeCount":3,"isPinned":true,"authorLiked":true})"},
      {{{"text", "Postage to Sabah berapa?"}},
       R"({"id":"abc_Postage to S","videoId":"abc","text":"Postage to Sabah berapa?","likeCount":0,"isPinned":false,"authorLiked":false})"},
      {{{"comment_id", 55}, {"content", "ok"}, {"likes", " 9 "}, {"stick_position", 0}, {"is_pinned", true}},
       R"({"id":"55","videoId":"abc","text":"ok","likeCount":9,"isPinned":false,"authorLiked":false})"},
      {{{"commentId", "x"}, {"comment", "y"}, {"pinned", "0"}, {"author_digged", ""}},
       R"({"id":"x","videoId":"abc","text":"y","likeCount":0,"isPinned":true,"authorLiked":false})"},
      {{{"id", "only-id"}}, R"({"id":"only-id","videoId":"abc","text":"","likeCount":0,"isPinned":false,"authorLiked":false})"},
      {{{"cid", ""}, {"text", ""}}, "dropped"},
      {{{"digg_count", 5}}, "dropped"},
      {Json::array({"text"}), "dropped"},
  };
  for (const auto& c : cases) {
    auto comment = commentFromItem(c.item, "abc");
    // Showing a dropped item as a word lets one comparison cover both outcomes without
    // dereferencing an empty optional.
    EXPECT_EQ(comment ? compactJson(toJson(*comment)) : "dropped", c.json) << c.item;
  }
}

// Names are matched without regard to case and sent in the spelling the tool declares; wishes the
// tool does not declare are left out. If nothing matches, or the tool declares no properties at
// all, the whole wish list goes out unchanged instead of an empty call.
TEST(McpVideoSource, ArgumentsFitTheToolsDeclaredProperties) {
  // The same id is offered under four names, so a tool that declares just one of them still
  // receives it.
  const Json wished = {{"aweme_id", "v1"}, {"item_id", "v1"}, {"itemId", "v1"},
                       {"video_id", "v1"}, {"cursor", 0},     {"count", 30}};
  struct Case {
    Json tool;
    Json fitted;
  } cases[] = {
      {tool("c", {"aweme_id", "cursor", "count"}), {{"aweme_id", "v1"}, {"cursor", 0}, {"count", 30}}},
      {tool("c", {"Cursor", "ITEM_ID"}), {{"ITEM_ID", "v1"}, {"Cursor", 0}}},
      {tool("c", {"url"}), wished},
      {tool("c", {}), wished},
      {Json{{"name", "c"}}, wished},
  };
  for (const auto& c : cases) EXPECT_EQ(fitArguments(c.tool, wished), c.fitted) << c.tool;
  // A later argument landing on the same property replaces the earlier one.
  EXPECT_EQ(fitArguments(tool("s", {"Count"}), {{"count", 1}, {"COUNT", 2}}), (Json{{"Count", 2}}));
}

TEST(McpVideoSource, SearchSendsFittedArgumentsAndMapsTheResult) {
  ToolList tools = tikhubLikeTools();
  // Declares "Region" with a capital letter, so the arguments checked below must carry the tool's
  // spelling and not the source's own.
  tools[0] = tool("fetch_search_video", {"keyword", "Region", "count", "publish_time"}, "Search videos");
  LiveSource live(tools, [](const Json& request, const std::string&, const Json&) {
    // The payload travels as JSON inside a text content block, so the source has to parse it; the
    // tests further down use structuredContent. The first item has no id and must disappear, which
    // leaves two of three.
    return rpcResult(request, zindra::testing::textContent(
                                  R"({"data":{"search_item_list":[{"aweme_info":1},{"aweme_id":"v1","desc":"风扇"},)"
                                  R"({"aweme_id":2,"desc":"fan"}]}})"));
  });
  auto videos = live.source->searchVideos("风扇", "MY", 50, 7, nullptr);
  ASSERT_EQ(videos.size(), 2u);
  EXPECT_EQ(videos[0].id, "v1");
  EXPECT_EQ(videos[1].id, "2");
  EXPECT_EQ(videos[1].matchedKeyword, "风扇");
  // The 50 asked for goes out as 20, while the 5 of the next search passes unchanged: the count is
  // capped, not fixed.
  EXPECT_EQ(compactJson(live.lastArguments()), R"({"keyword":"风扇","Region":"MY","count":20,"publish_time":7})");

  live.source->searchVideos("fan", "SG", 5, 30, nullptr);
  EXPECT_EQ(compactJson(live.lastArguments()), R"({"keyword":"fan","Region":"SG","count":5,"publish_time":30})");
  EXPECT_EQ(live.server.callsOf("tools/call").back().message["params"]["name"], "fetch_search_video");
  EXPECT_EQ(live.source->id(), "custom");
}

TEST(McpVideoSource, CommentPagesCarryTheServersCursorAndMoreFlag) {
  // The server's handler reads this by reference, so it is declared before `live` and outlives it.
  // Each case must set it before making its call.
  Json next;
  LiveSource live(tikhubLikeTools(), [&](const Json& request, const std::string&, const Json&) {
    return rpcResult(request, {{"structuredContent", next}});
  });
  auto comments = [](int n) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i) list.push_back({{"cid", std::to_string(i)}, {"text", "t"}});
    return list;
  };
  // There is more when the server's flag is true or when the page came back full: 30 items for 30
  // asked overrule has_more 0, while 29 without a flag end the list. The flag "0" is a non-empty
  // text and so counts as true. A null cursor is passed over for max_cursor, and a cursor that is
  // an object is dropped.
  struct Case {
    Json result;
    std::size_t items;
    std::string cursor;
    bool hasMore;
  } cases[] = {
      {{{"data", {{"comments", comments(30)}, {"has_more", 0}, {"cursor", 30}}}}, 30, "number 30", true},
      {{{"data", {{"comments", comments(29)}}}}, 29, "null", false},
      {{{"data", {{"comments", comments(2)}, {"has_more", 1}, {"next_cursor", "abc"}}}}, 2, "text abc", true},
      {{{"data", {{"comments", comments(2)}, {"hasMore", "0"}, {"cursor", nullptr}, {"max_cursor", 9}}}}, 2,
       "number 9", true},
      {{{"data", {{"comments", comments(3)}, {"has_more", false}, {"cursor", {{"odd", 1}}}}}}, 3, "null", false},
      {{{"comments", comments(1)}, {"has_more", true}}, 1, "null", true},
      {{{"data", {{"comments", Json::array()}, {"has_more", 0}}}}, 0, "null", false},
  };
  for (const auto& c : cases) {
    next = c.result;
    CommentPage page = live.source->fetchCommentsPage("v9", 0.0, 30, nullptr);
    EXPECT_EQ(page.items.size(), c.items) << c.result;
    EXPECT_EQ(textOfCursor(page.cursor), c.cursor) << c.result;
    EXPECT_EQ(page.hasMore, c.hasMore) << c.result;
    if (!page.items.empty()) {
      EXPECT_EQ(page.items[0].videoId, "v9");
    }
  }

  // The cursor goes back as it came, and the page size defaults to 30.
  live.source->fetchCommentsPage("v9", std::string("abc"), 0, nullptr);
  EXPECT_EQ(compactJson(live.lastArguments()), R"({"aweme_id":"v9","cursor":"abc","count":30})");
  live.source->fetchCommentsPage("v9", 60.0, 20, nullptr);
  EXPECT_EQ(compactJson(live.lastArguments()), R"({"aweme_id":"v9","cursor":60,"count":20})");
  // A missing cursor is sent as 0, the start of the list, and not as null.
  live.source->fetchCommentsPage("v9", std::monostate(), 20, nullptr);
  EXPECT_EQ(compactJson(live.lastArguments()), R"({"aweme_id":"v9","cursor":0,"count":20})");
}

TEST(McpVideoSource, ASourceWithoutSearchOrCommentsToolCannotBeBuilt) {
  CurlHttpClient http;
  ToolList tools = tikhubLikeTools();
  // The first list lacks the search tool and the second the comments tool; each gap alone must be
  // enough to refuse.
  for (ToolList partial : {ToolList{tools[1], tools[2]}, ToolList{tools[0], tools[1]}}) {
    try {
      // The client is never initialized and no server was started for it, so the refusal has to
      // come from the tool list and not from a call.
      McpVideoSource::fromTools(McpClient("http://127.0.0.1:1/mcp", "", http), partial, "tikhub");
      ADD_FAILURE() << "built without a role";
    } catch (const ZindraError& e) {
      EXPECT_EQ(e.code(), "mcp_bound");
      EXPECT_EQ(e.message(), "数据源探测未通过，不能开始研究。");
    }
  }
  // The detail tool is not needed to build one.
  EXPECT_NO_THROW(McpVideoSource::fromTools(McpClient("http://127.0.0.1:1/mcp", "", http), {tools[0], tools[2]}, "x"));
}

// Two tokens keep the timing firm: `release` holds the server's answer back, and `stop` cancels
// the client while it waits for that answer.
TEST(McpVideoSource, StopDuringASlowCallEndsItWithAbort) {
  CancelToken release;
  LiveSource live(tikhubLikeTools(), [&](const Json& request, const std::string&, const Json&) {
    // The wait is bounded, so a client that ignored `stop` would get an ordinary answer after 30
    // seconds and fail the test instead of hanging it.
    release.waitFor(std::chrono::seconds(30));
    return rpcResult(request, {{"structuredContent", {{"comments", Json::array()}}}});
  });
  CancelToken stop;
  // Fires only once the server has recorded the call. Firing earlier would test a call cancelled
  // before it was sent.
  std::thread stopper([&] {
    while (live.server.callsOf("tools/call").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.fire();
  });
  EXPECT_THROW(live.source->fetchCommentsPage("v1", 0.0, 30, &stop), AbortError);
  stopper.join();
  // Lets the handler return before `live` is torn down, so it does not sit out its 30 seconds.
  release.fire();
}

// Servers that send counts as texts, texts as numbers and lists of
// thousands: the mapping copes with all of it.
TEST(McpVideoSource, OddlyTypedResultsMapWithoutFailing) {
  Json items = Json::array();
  for (int i = 0; i < 10000; ++i) {
    // The remainders mix the types from item to item. Item 9999 has a number as author and the
    // text "x" as likes, item 9998 has a list as author and -9998 likes, and item 9995 has "soon"
    // as its time.
    items.push_back({{"aweme_id", i},
                     {"desc", i},
                     {"author", i % 2 ? Json(i) : Json::array({i})},
                     {"statistics", {{"play_count", std::to_string(i)}, {"digg_count", i % 3 ? Json(-i) : Json("x")}}},
                     {"create_time", i % 5 ? Json(1e308) : Json("soon")}});
  }
  LiveSource live(tikhubLikeTools(), [&](const Json& request, const std::string&, const Json&) {
    return rpcResult(request, {{"structuredContent", {{"aweme_list", items}}}});
  });
  auto videos = live.source->searchVideos("k", "MY", 20, 30, nullptr);
  // All 10000 come back although 20 were asked for: the count is only an argument to the server,
  // and the source does not shorten the answer.
  ASSERT_EQ(videos.size(), 10000u);
  EXPECT_EQ(videos[9999].id, "9999");
  EXPECT_EQ(videos[9999].caption, "9999");
  EXPECT_EQ(videos[9999].author, "9999");
  EXPECT_EQ(videos[9998].author, "");
  EXPECT_EQ(videos[9999].playCount, 9999);
  EXPECT_EQ(videos[9998].likeCount, 0);  // a negative count is taken as missing
  EXPECT_EQ(videos[9999].likeCount, 0);
  // Times are not held to the upper limit that counts have: 1e308 stays here, while a count of
  // 1e300 is read as 0.
  EXPECT_EQ(videos[9999].createTime, 1e308);
  EXPECT_EQ(videos[9995].createTime, 0);
}
