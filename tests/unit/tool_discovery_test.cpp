// Finding the search, detail and comments tools among a server's tools, and
// the probe that reports them.
#include <gtest/gtest.h>

#include "support/scripted_mcp_server.h"
#include "sources/tool_discovery.h"

using namespace zindra;
using zindra::testing::tikhubLikeTools;
using zindra::testing::tool;

namespace {

// "S", "D" and "C" for the roles a tool passes, "-" for none.
std::string rolesOf(const Json& t) {
  // The three tests are asked independently, so one tool can collect several letters, and they
  // appear in the fixed order S, D, C.
  std::string roles;
  if (isSearchTool(t)) roles += "S";
  if (isDetailTool(t)) roles += "D";
  if (isCommentsTool(t)) roles += "C";
  return roles.empty() ? "-" : roles;
}

// Tells an absent role, "(none)", from a tool that has no name, "?".
std::string nameOf(const std::optional<Json>& t) { return t ? t->value("name", "?") : "(none)"; }

}  // namespace

TEST(ToolDiscovery, ToolTextJoinsNameDescriptionAndPropertiesLowerCased) {
  EXPECT_EQ(toolText(tool("Fetch_Search", {"Keyword", "REGION"}, "Search TikTok")),
            "fetch_search search tiktok keyword region");
  // The separators stay when a part is empty: the name, then one space before the missing
  // description and one before the missing properties.
  EXPECT_EQ(toolText(tool("bare", {})), "bare  ");
  // A null description and properties that are not an object count as empty; neither throws.
  EXPECT_EQ(toolText(Json{{"name", "n"}, {"description", nullptr}, {"inputSchema", {{"properties", "x"}}}}), "n  ");
  // A JSON value that is not an object has no parts at all, which leaves just the two separators.
  EXPECT_EQ(toolText("not a tool"), "  ");
}

// A video ID among the properties does not make a detail tool: fetch_video_comments takes aweme_id
// and is only "C". Mentioning replies in the description does not cost a tool the comments role,
// while the tool named for replies gets none.
TEST(ToolDiscovery, EachRoleHasItsOwnTest) {
  struct Case {
    Json tool;
    std::string roles;
  } cases[] = {
      {tool("fetch_search_video", {"keyword", "region", "count"}), "S"},
      {tool("fetch_search_video", {"keyword", "Region"}), "S"},
      {tool("search", {"query", "iso_country"}, "find posts"), "S"},
      {tool("search_users", {"keyword", "region_code"}), "S"},  // "keyword" is in its properties
      {tool("search_music", {"q", "country"}), "-"},            // neither video, aweme, post nor keyword
      {tool("fetch_search_video", {"keyword", "cursor"}), "-"},  // no region-like property
      {tool("video_lookup", {"keyword", "region"}), "-"},        // no "search"
      {tool("fetch_one_video", {"aweme_id"}), "D"},
      {tool("get", {"id"}, "Returns the VIDEO_DETAIL record"), "D"},
      {tool("fetch_one_video_v2", {}), "D"},
      {tool("fetch_post_detail", {"item_id"}), "D"},
      {tool("fetch_video_comments", {"aweme_id", "cursor", "count"}), "C"},
      {tool("fetch_video_comment_replies", {"comment_id", "cursor"}), "-"},
      {tool("app_fetch_video_comments", {"aweme_id", "cursor"}, "Comments and their replies"), "C"},
      {tool("list_comments", {"id", "Max_Cursor"}), "C"},
      {tool("comments", {"id", "offset"}), "C"},
      {tool("list_comments", {"id"}), "-"},                          // cannot page
      {tool("post_comment", {"aweme_id", "count"}), "-"},            // writes a comment
      {tool("tool", {"cursor"}, "create_comment on a video"), "-"},  // writes a comment
      {tool("fetch_search_video_comments", {"keyword", "region", "cursor"}), "SC"},
      {Json{{"name", 42}}, "-"},
      {Json::array({"search", "video"}), "-"},
      {Json("fetch_one_video"), "-"},
  };
  // The whole tool is printed on failure, since several rows share a name and differ only in their
  // properties.
  for (const auto& c : cases) EXPECT_EQ(rolesOf(c.tool), c.roles) << c.tool;
}

TEST(ToolDiscovery, FindToolsTakesTheFirstToolForEachRole) {
  // The order of this list is what the test is about. The replies tool comes first but passes no
  // role, so it must be skipped.
  ToolList tools = {tool("fetch_video_comment_replies", {"comment_id", "cursor"}),
                    tool("fetch_video_comments", {"aweme_id", "cursor", "count"}),
                    tool("fetch_search_video_comments", {"keyword", "region", "cursor"}),
                    tool("fetch_search_video", {"keyword", "region"}), tool("fetch_one_video", {"aweme_id"}),
                    tool("fetch_one_video_v2", {"aweme_id"})};
  ToolRoles roles = findTools(tools);
  // This tool passes both as search and as comments. It wins search because it stands before
  // fetch_search_video, and loses comments because fetch_video_comments stands before it.
  EXPECT_EQ(nameOf(roles.search), "fetch_search_video_comments");
  EXPECT_EQ(nameOf(roles.detail), "fetch_one_video");
  EXPECT_EQ(nameOf(roles.comments), "fetch_video_comments");

  ToolRoles none = findTools({});
  EXPECT_FALSE(none.search || none.detail || none.comments);
}

TEST(ToolDiscovery, ProbeReportsEveryCapabilityAndWhatIsMissing) {
  const Json search = tool("fetch_search_video", {"keyword", "region"});
  // Differs from the search tool above only in having no region property, so that condition alone
  // makes it fail.
  const Json searchWithoutRegion = tool("fetch_search_video", {"keyword", "cursor"});
  const Json detail = tool("fetch_one_video", {"aweme_id"});
  const Json comments = tool("fetch_video_comments", {"aweme_id", "cursor"});
  // These three sentences are compared in full, so a change of wording in the probe has to be
  // repeated here. They say that no tool searches videos by region, gives video details, or pages
  // through comments.
  const std::string noSearch = "没有找到能按 MY/SG 搜视频的工具（需要 keyword + region）。";
  const std::string noDetail = "没有找到视频详情工具（需要视频 ID、播放/赞/评、文案）。";
  const std::string noComments = "没有找到可翻页的评论工具。";
  struct Case {
    ToolList tools;
    std::string blockedReason;  // empty when the probe is ok
    // The Chinese names of the failed capabilities, joined by "、" as they stand inside the blocked
    // message.
    std::string missing;
  } cases[] = {
      {{search, detail, comments}, "", ""},
      {{searchWithoutRegion, detail, comments}, noSearch, "按国家搜视频"},
      {{search, comments}, noDetail, "视频详情"},
      {{search, detail}, noComments, "评论翻页"},
      {{tool("other", {})}, noSearch + " " + noDetail + " " + noComments, "按国家搜视频、视频详情、评论翻页"},
  };
  for (const auto& c : cases) {
    ProbeResult probe = probeTools("custom", c.tools);
    EXPECT_EQ(probe.sourceId, "custom");
    // Counts the tools offered, not the roles filled: the last row has one unrelated tool and
    // expects 1.
    EXPECT_EQ(probe.toolCount, static_cast<int>(c.tools.size()));
    // Fatal, because the next lines index the first three findings.
    ASSERT_EQ(probe.findings.size(), 3u);
    // The findings keep this order whether or not a capability was found.
    EXPECT_EQ(probe.findings[0].capability, "searchWithRegion");
    EXPECT_EQ(probe.findings[1].capability, "videoDetail");
    EXPECT_EQ(probe.findings[2].capability, "commentsPaged");
    EXPECT_EQ(probe.ok, c.blockedReason.empty());
    // With several failures the reasons are joined by one space, in the order of the findings.
    EXPECT_EQ(probe.blockedReason.value_or(""), c.blockedReason);
    // A probe that is ok gives an empty message; otherwise the missing names are set into one
    // fixed sentence.
    EXPECT_EQ(probeBlockedMessage(probe),
              c.missing.empty() ? ""
                                : "数据源没有通过探测：缺「" + c.missing +
                                      "」。请检查 TikHub Key，或换一个带评论能力的自定义 MCP。");
  }
}

TEST(ToolDiscovery, ProbeJsonListsMembersInOrderAndLeavesAbsentOnesOut) {
  ProbeResult found = probeTools("tikhub", tikhubLikeTools());
  // Comparing the text rather than parsed values also pins the order of the members.
  EXPECT_EQ(compactJson(toJson(found)),
            R"({"ok":true,"sourceId":"tikhub","findings":[)"
            R"({"capability":"searchWithRegion","ok":true,"toolName":"fetch_search_video","detail":"搜索工具 fetch_search_video 带有地区参数。"},)"
            R"({"capability":"videoDetail","ok":true,"toolName":"fetch_one_video","detail":"详情工具 fetch_one_video。"},)"
            R"({"capability":"commentsPaged","ok":true,"toolName":"fetch_video_comments","detail":"评论工具 fetch_video_comments 可翻页。"}],)"
            R"("toolCount":3})");

  // Leaves out the middle tool, the one for details, so only the videoDetail finding fails and its
  // JSON has no toolName.
  ProbeResult missing = probeTools("tikhub", {tikhubLikeTools()[0], tikhubLikeTools()[2]});
  EXPECT_EQ(compactJson(toJson(missing.findings[1])),
            R"({"capability":"videoDetail","ok":false,"detail":"没有找到视频详情工具（需要视频 ID、播放/赞/评、文案）。"})");
  // The blocked reason is the last member. The probe above that is ok has none and ends at
  // toolCount.
  EXPECT_EQ(toJson(missing).back(), "没有找到视频详情工具（需要视频 ID、播放/赞/评、文案）。");
}
