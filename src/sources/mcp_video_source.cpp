/*
 * Finds videos and comments by calling an MCP server's tools and maps the answers to records. Both
 * fetching methods state their wishes once under several names, let fitArguments cut them to what
 * the tool declares, call the tool, pick the item list out of the answer and map it item by item,
 * dropping items without identity. The constructor refuses to build a source without a search and
 * a comments tool, which is why the methods dereference those roles unchecked. A comment page
 * carries the server's cursor, which the caller passes in again for the next page.
 */
#include "sources/mcp_video_source.h"

#include <algorithm>
#include <memory>

#include "core/errors.h"
#include "core/text.h"
#include "sources/mcp_values.h"

namespace zindra {

namespace {

constexpr std::size_t titleUnits = 80;
constexpr std::size_t fallbackIdTextUnits = 12;
constexpr int maxSearchCount = 20;

// The payload of a result: its "data" when given, else the result itself.
const Json& dataOf(const Json& result) {
  // The returned reference may point into `result`, so `result` has to outlive every use of it;
  // the callers here keep it in a local variable or receive it as a parameter.
  const Json& object = asObject(result);
  const Json& data = memberOrNull(object, "data");
  return data.is_null() ? object : asObject(data);
}

// Copies the items, so the list stays usable after the answer it was taken from is gone.
std::vector<Json> itemsOf(const Json& list) {
  std::vector<Json> items;
  items.reserve(list.size());
  for (const Json& item : list) items.push_back(asObject(item));
  return items;
}

// The first candidate that is a list, even an empty one.
const Json* firstList(std::initializer_list<const Json*> candidates) {
  // The order of the candidates is their precedence, and an empty list ends the search: with an
  // empty "aweme_list" before a filled "videos", the result is the empty one.
  for (const Json* candidate : candidates) {
    if (candidate->is_array()) return candidate;
  }
  return nullptr;
}

// No cursor means the first page, which is asked for as 0. A text cursor stays text and is not
// turned into a number.
Json cursorJson(const Cursor& cursor) {
  if (const double* number = std::get_if<double>(&cursor)) return jsNumber(*number);
  if (const std::string* text = std::get_if<std::string>(&cursor)) return *text;
  return 0;
}

// A cursor is handed back to the server as it came; only numbers and texts
// can be, so anything else counts as none.
Cursor cursorOf(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  return std::monostate();
}

}  // namespace

// Lists inside the payload win over one beside it: {"data": {"videos": [a, b]}, "aweme_list": [c]}
// gives a and b. The outer "aweme_list" matters only when the payload holds no known list.
std::vector<Json> videoListOf(const Json& result) {
  const Json& object = asObject(result);
  const Json& data = dataOf(result);
  const Json* list = firstList({&memberOrNull(data, "aweme_list"), &memberOrNull(data, "itemList"),
                                &memberOrNull(data, "item_list"), &memberOrNull(data, "videos"),
                                &memberOrNull(data, "search_item_list"),
                                &memberOrNull(asObject(memberOrNull(data, "search")), "item_list"),
                                &memberOrNull(object, "aweme_list")});
  if (list) return itemsOf(*list);
  // An answer that is itself a list has no field names to look under, so it is tried last.
  if (result.is_array()) return itemsOf(result);
  return {};
}

std::vector<Json> commentListOf(const Json& result) {
  const Json& object = asObject(result);
  const Json& data = dataOf(result);
  const Json* list = firstList({&memberOrNull(data, "comments"), &memberOrNull(data, "comment_list"),
                                &memberOrNull(data, "list"), &memberOrNull(object, "comments")});
  return list ? itemsOf(*list) : std::vector<Json>{};
}

std::optional<VideoRecord> videoFromItem(const Json& item, const std::string& keyword) {
  VideoRecord video;
  video.id = asText(firstPresent(item, {"aweme_id", "awemeId", "id", "item_id", "itemId", "video_id"}));
  // The id is tested before the other fields are mapped, because a video without one is dropped
  // whatever else it carries.
  if (video.id.empty()) return std::nullopt;
  const Json& stats = asObject(firstPresent(item, {"statistics", "stats"}));
  const Json& author = asObject(firstPresent(item, {"author", "author_info"}));

  video.caption = asText(firstPresent(item, {"desc", "title", "caption", "description"}));
  // The title is cut from the caption, not read from a field of its own: a caption of 200 UTF-16
  // units gives a title of its first 80, and a shorter one is repeated whole.
  video.title = utf16Prefix(video.caption, titleUnits);
  const Json* handle = &firstPresent(author, {"unique_id", "uniqueId", "nickname", "unique_name"});
  // This second look serves items whose "author" is the name itself, as plain text, instead of an
  // object with name keys.
  if (!truth(*handle)) handle = &memberOrNull(item, "author");
  // An author object without any name key has no meaningful text form; the
  // record then shows no author rather than the object's JSON.
  video.author = handle->is_structured() ? std::string() : asText(*handle);
  video.authorId = asText(firstPresent(author, {"uid", "sec_uid", "secUid"}));
  video.playCount = asCount(firstPresent(stats, {"play_count", "playCount", "play"}));
  video.likeCount = asCount(firstPresent(stats, {"digg_count", "diggCount", "like_count", "likes"}));
  video.commentCount = asCount(firstPresent(stats, {"comment_count", "commentCount"}));
  video.shareCount = asCount(firstPresent(stats, {"share_count", "shareCount"}));
  video.createTime = asTimeStamp(firstPresent(item, {"create_time", "createTime", "create_timestamp"}));
  video.url = asText(firstPresent(item, {"share_url", "shareUrl", "video_url"}));
  video.matchedKeyword = keyword;
  return video;
}

std::optional<CommentRecord> commentFromItem(const Json& item, const std::string& videoId) {
  CommentRecord comment;
  comment.id = asText(firstPresent(item, {"cid", "comment_id", "commentId", "id"}));
  comment.text = asText(firstPresent(item, {"text", "content", "comment"}));
  if (comment.id.empty() && comment.text.empty()) return std::nullopt;
  // Gives a comment without an id one that is the same on each fetch: video "v1" and text "Postage
  // to Sabah" make "v1_Postage to S".
  if (comment.id.empty()) comment.id = videoId + "_" + utf16Prefix(comment.text, fallbackIdTextUnits);
  comment.videoId = videoId;
  comment.likeCount = asCount(firstPresent(item, {"digg_count", "diggCount", "like_count", "likes"}));
  comment.isPinned = truth(firstPresent(item, {"stick_position", "is_pinned", "pinned"}));
  comment.authorLiked = truth(firstPresent(item, {"user_digged", "author_digged"}));
  return comment;
}

Json fitArguments(const Json& tool, const Json& wished) {
  const std::vector<std::string> declared = toolPropertyNames(tool);
  // Without declared properties there is nothing to fit to, so the tool gets every wish under our
  // own names.
  if (declared.empty()) return wished;
  Json fitted = Json::object();
  for (const auto& [name, value] : wished.items()) {
    const std::string lowered = toLowerUnicode(name);
    // Should two declared names differ only in letter case, the first one declared takes the
    // value.
    auto property = std::find_if(declared.begin(), declared.end(),
                                 [&](const std::string& p) { return toLowerUnicode(p) == lowered; });
    // The value goes out under the tool's own spelling, and undeclared wishes are left behind: a
    // tool declaring "Keyword" and "Region" receives those two and no count, offset or sort_type.
    if (property != declared.end()) fitted[*property] = value;
  }
  return fitted.empty() ? wished : fitted;
}

McpVideoSource::McpVideoSource(McpClient client, ToolRoles tools, std::string id)
    : client_(std::move(client)), tools_(std::move(tools)), id_(std::move(id)) {
  // Tests the member, since the parameter `tools` has already been moved from. The detail role may
  // be empty here, as neither fetching method uses it.
  if (!tools_.search || !tools_.comments) throw ZindraError("mcp_bound", "数据源探测未通过，不能开始研究。");
}

// findTools copies the chosen tools into the roles, so `tools` need not outlive the source.
std::unique_ptr<McpVideoSource> McpVideoSource::fromTools(McpClient client, const ToolList& tools, std::string id) {
  return std::make_unique<McpVideoSource>(std::move(client), findTools(tools), std::move(id));
}

std::vector<VideoRecord> McpVideoSource::searchVideos(const std::string& keyword, const std::string& region, int count,
                                                      int publishTimeDays, Signal signal) {
  // A count of 50 is sent as 20. The publishing window is sent as either 7 or 30 days, so a wish
  // for 14 becomes 30.
  const Json wished = {{"keyword", keyword},
                       {"region", region},
                       {"count", std::min(count, maxSearchCount)},
                       {"offset", 0},
                       {"sort_type", 1},
                       {"publish_time", publishTimeDays == 7 ? 7 : 30}};
  const Json& tool = *tools_.search;
  const Json result = client_.callTool(asText(memberOrNull(tool, "name")), fitArguments(tool, wished), signal);
  std::vector<VideoRecord> videos;
  for (const Json& item : videoListOf(result)) {
    if (auto video = videoFromItem(item, keyword)) videos.push_back(std::move(*video));
  }
  return videos;
}

CommentPage McpVideoSource::fetchCommentsPage(const std::string& videoId, const Cursor& cursor, int count,
                                              Signal signal) {
  // Zero or a negative count falls back to the default page size. The same number is requested and
  // later used to judge whether the page was full.
  const int size = count > 0 ? count : commentPageSize;
  // Tools name the video id differently, so it is offered under four names and fitArguments keeps
  // those the tool declares.
  const Json wished = {{"aweme_id", videoId}, {"item_id", videoId}, {"itemId", videoId},
                       {"video_id", videoId}, {"cursor", cursorJson(cursor)}, {"count", size}};
  const Json& tool = *tools_.comments;
  const Json result = client_.callTool(asText(memberOrNull(tool, "name")), fitArguments(tool, wished), signal);

  CommentPage page;
  // Items with neither id nor text are skipped, and the full-page test below counts only the
  // comments kept here.
  for (const Json& item : commentListOf(result)) {
    if (auto comment = commentFromItem(item, videoId)) page.items.push_back(std::move(*comment));
  }
  const Json& data = dataOf(result);
  page.cursor = cursorOf(firstPresent(data, {"cursor", "next_cursor", "max_cursor"}));
  // Some servers report has_more 0 on a full page; a full page is taken as
  // a sign that more may follow.
  page.hasMore = truth(firstPresent(data, {"has_more", "hasMore"})) ||
                 page.items.size() >= static_cast<std::size_t>(size);
  return page;
}

}  // namespace zindra
