/*
 * Makes one video's CommentDigest, either from the brain's answer or, without the brain, from the
 * first comments. The brain path sends the prompt with a JSON message, extracts the JSON object
 * from the reply and reads its members leniently. Both paths set the same fields and keep no state
 * between calls, so the caller can swap one for the other when a call fails.
 */
#include "research/digest.h"

#include <algorithm>

#include "core/helpers.h"
#include "core/prompt_markers.h"
#include "core/text.h"

namespace zindra {

// The keys named here are the ones digestComments, themesOf and obstaclesOf read back; a key
// renamed on one side only would silently fall to its default.
const std::string digestPrompt =
    "你在给马新 TikTok Shop 卖家做单条视频的" + std::string(promptMarkers::digest) + "。只返回 JSON：\n"
    "{\"captionLanguage\":\"zh|en|ms|mixed\",\"hook\":\"一句话钩子\",\"commentThemes\":[{\"theme\":\"...\","
    "\"count\":1,\"quote\":\"当地语言原句\"}],\"obstacles\":[\"...\"]}\n"
    "主题优先：尺码、电压、运费、ready stock、假货、和 Shopee 比价、是否值这个价、物流（东马/隔天达）、想看的下一支。\n"
    "quote 必须是评论原句，不要翻译。";

std::string digestUserMessage(const VideoRecord& video, const std::vector<CommentRecord>& comments) {
  Json videoJson = Json::object();
  videoJson["id"] = video.id;
  videoJson["title"] = video.title;
  videoJson["caption"] = video.caption;
  videoJson["playCount"] = jsNumber(video.playCount);
  videoJson["likeCount"] = jsNumber(video.likeCount);

  Json commentsJson = Json::array();
  // Comments are taken from the front in the order given, so the caller's order decides which ones
  // are sent: of 200 comments, the first 80 go out.
  const std::size_t count = std::min(comments.size(), digestCommentLimit);
  for (std::size_t i = 0; i < count; ++i) {
    Json comment = Json::object();
    comment["text"] = comments[i].text;
    comment["likeCount"] = jsNumber(comments[i].likeCount);
    comment["pinned"] = comments[i].isPinned;
    commentsJson.push_back(std::move(comment));
  }

  Json message = Json::object();
  message["video"] = std::move(videoJson);
  message["comments"] = std::move(commentsJson);
  return prettyJson(message);
}

namespace {

// Members of the wrong type are treated as absent.
std::vector<CommentTheme> themesOf(const Json& answer) {
  std::vector<CommentTheme> themes;
  const Json& list = memberOrNull(answer, "commentThemes");
  if (!list.is_array()) return themes;
  for (const Json& element : list) {
    std::string theme = textOr(element, "theme");
    // An element without a theme is dropped whole, even when it carries a quote; one without a
    // count stands for a single comment.
    if (theme.empty()) continue;
    CommentTheme item;
    item.theme = std::move(theme);
    item.count = countOr(element, "count", 1);
    item.quote = textOr(element, "quote");
    themes.push_back(std::move(item));
  }
  return themes;
}

std::vector<std::string> obstaclesOf(const Json& answer) {
  std::vector<std::string> obstacles;
  const Json& list = memberOrNull(answer, "obstacles");
  if (!list.is_array()) return obstacles;
  for (const Json& element : list) {
    // Elements that are not strings are skipped one by one, so a single bad entry does not cost
    // the rest of the list.
    if (element.is_string()) obstacles.push_back(element.get<std::string>());
  }
  return obstacles;
}

}  // namespace

CommentDigest digestComments(Brain& brain, const VideoRecord& video, const std::vector<CommentRecord>& comments,
                             Signal signal) {
  // Nothing is caught here: digestSample tells a stop from an unavailable brain by the exception,
  // so swallowing it would lose that difference.
  const std::string answerText = brain.complete(digestPrompt, digestUserMessage(video, comments), signal);
  const Json answer = extractJsonObject(answerText);

  CommentDigest digest;
  digest.videoId = video.id;
  digest.captionLanguage = textOr(answer, "captionLanguage", "mixed");
  digest.hook = textOr(answer, "hook", video.title);
  digest.commentThemes = themesOf(answer);
  digest.obstacles = obstaclesOf(answer);
  return digest;
}

CommentDigest fallbackDigest(const VideoRecord& video, const std::vector<CommentRecord>& comments) {
  CommentDigest digest;
  digest.videoId = video.id;
  digest.captionLanguage = "mixed";
  // The hook falls back to the first 40 UTF-16 units of the caption when there is no title.
  digest.hook = video.title.empty() ? utf16Prefix(video.caption, 40) : video.title;
  // The type is spelled out because size() and the literal 3 differ in type and std::min needs
  // one. A video with no comments gets empty lists.
  const std::size_t count = std::min<std::size_t>(comments.size(), 3);
  for (std::size_t i = 0; i < count; ++i) {
    CommentTheme theme;
    theme.theme = "评论原句";
    theme.count = 1;
    theme.quote = comments[i].text;
    digest.commentThemes.push_back(std::move(theme));
    // The same sentence serves as theme quote and as obstacle, since nothing here can judge which
    // of the two it is.
    digest.obstacles.push_back(comments[i].text);
  }
  return digest;
}

}  // namespace zindra
