/*
 * Turns a research sample into a prompt for the brain and the brain's JSON answer into a Brief.
 * Both writeBrief and dataOnlyBrief end in briefFromAnswer, which gives each section its text,
 * from the answer or a fixed sentence, and then renders the Markdown from the finished brief.
 * Angles and obstacles exist both as text and as lists: whichever form the answer holds, the other
 * is made from it by the renderers or the text readers. Wrong types and implausible figures in the
 * answer are read as missing instead of failing the brief.
 */
#include "research/brief_writer.h"

#include <cmath>
#include <optional>

#include "core/helpers.h"
#include "core/prompt_markers.h"
#include "core/text.h"

namespace zindra {

// The member names in this shape are the ones briefFromAnswer and the normalise functions look up,
// so a name changed here must change there too.
const std::string briefPrompt = "你是 " + std::string(promptMarkers::brief) + R"PROMPT(。给马新 TikTok Shop 卖家写 brief。不要装全网指数。只返回 JSON 对象，不要 markdown 围栏。
{
  "verdict":"一句话结论：该拍什么，以及别把这次样本误读成什么",
  "heatHeadline":"热度一句话，不要写播放/点赞总数",
  "heat":"样本局限和分层，短，不要用 ** 加粗**",
  "whyHitHeadline":"为什么像会火，一句话",
  "whyHitPoints":["短要点","最多4条"],
  "obstacles":[{"theme":"购买障碍","videoHits":8,"videoTotal":10,"commentCount":64,"quote":"当地原句","kind":"buy"}],
  "angles":[{"title":"可拍角度标题","do":"怎么拍","evidence":"出现在 x/10 条、约 n 条","quote":"当地原句"}]
}
硬规则：
1. 卖家第一眼必须看到该拍什么。verdict 先说拍摄结论，再说样本别误读。
2. 播放/点赞/评论总数由系统画，正文不要堆数字、不要 **加粗**。
3. 障碍必须带 x/10 和约 n 条。kind=content 只用于「想看下一支」，不是购买障碍。
4. angles 三条，每条对应障碍证据 + 当地语言原话。quote 不翻译。
5. 中文正文。)PROMPT";

// Numbered to follow the five rules of briefPrompt, to which it is appended for demo samples.
const char* const demoBriefRule =
    "6. 这批视频和评论是产品内置演示样本，不是真 TikTok。verdict 必须点明「演示样本」，禁止写成真实市场结论。";

const char* const demoNotice =
    "演示数据：视频和评论是内置假样本，不是 TikTok 真结果。本机 CLI / OpenRouter 只是在读这些假评论。";

namespace {

// A text member as the brain wrote it; any other type counts as absent.
std::optional<std::string> presentText(const Json& answer, const char* key) {
  // An empty string still counts as present, so it suppresses the fallback sentence of its
  // section.
  const Json& value = memberOrNull(answer, key);
  if (value.is_string()) return value.get<std::string>();
  return std::nullopt;
}

// Keeps blank points and has no limit, unlike whyPointsOf, since this is the running text and not
// the list.
std::string joinedWhyPoints(const Json& points) {
  if (!points.is_array()) return {};
  std::vector<std::string> texts;
  for (const Json& point : points) texts.push_back(looseText(point));
  return join(texts, "\n");
}

std::vector<std::string> whyPointsOf(const Json& points) {
  std::vector<std::string> kept;
  if (!points.is_array()) return kept;
  for (const Json& point : points) {
    std::string text = trimWhite(looseText(point));
    if (text.empty()) continue;
    kept.push_back(std::move(text));
    // Blank points were skipped before this, so they do not use up the four places.
    if (kept.size() == 4) break;
  }
  return kept;
}

std::string sampleLineOf(const SampleTotals& totals) {
  if (totals.videoCount == 0) return {};
  return "样本合计：播放 " + formatCount(totals.plays) + " · 点赞 " + formatCount(totals.likes) + " · 视频评 " +
         formatCount(totals.commentsListed) + "（交叉用已拉 " + formatCount(totals.commentsPulled) + " 条）。";
}

}  // namespace

std::string briefSystemPrompt(const std::string& dataMode) {
  std::string prompt = briefPrompt;
  if (dataMode == "demo") prompt += std::string("\n") + demoBriefRule;
  return prompt;
}

std::string briefUserMessage(const ResearchSample& sample) {
  const SampleTotals totals = sampleTotalsOf(sample.videos, sample.commentsByVideo);
  Json message = Json::object();
  message["country"] = sample.country;
  message["countryLabel"] = countryLabelOf(sample.country);
  message["keyword"] = sample.keyword;
  message["sortRule"] = sortRuleText;
  message["incomplete"] = sample.incomplete();
  message["gaps"] = sample.gaps;
  // A sample without a mode is announced to the model as live.
  message["dataMode"] = sample.dataMode.empty() ? "live" : sample.dataMode;
  message["videoCount"] = sample.videos.size();
  message["commentTotal"] = jsNumber(totals.commentsPulled);

  Json sampleTotals = Json::object();
  sampleTotals["plays"] = jsNumber(totals.plays);
  sampleTotals["likes"] = jsNumber(totals.likes);
  sampleTotals["commentsListed"] = jsNumber(totals.commentsListed);
  sampleTotals["commentsPulled"] = jsNumber(totals.commentsPulled);
  message["sampleTotals"] = std::move(sampleTotals);

  Json videoList = Json::array();
  for (const auto& video : sample.videos) {
    const auto* comments = commentsOf(sample.commentsByVideo, video.id);
    Json entry = Json::object();
    entry["id"] = video.id;
    entry["title"] = video.title;
    // Bounds the prompt's size; the cut is counted in UTF-16 units, not bytes.
    entry["caption"] = utf16Prefix(video.caption, 240);
    entry["author"] = video.author;
    entry["playCount"] = jsNumber(video.playCount);
    entry["likeCount"] = jsNumber(video.likeCount);
    entry["commentCount"] = jsNumber(video.commentCount);
    // A video without an entry in the comment map is listed with 0 pulled comments.
    entry["commentsPulled"] = comments ? comments->size() : 0;
    videoList.push_back(std::move(entry));
  }
  message["videos"] = std::move(videoList);

  Json digestList = Json::array();
  for (const auto& digest : sample.digests) digestList.push_back(toJson(digest));
  message["digests"] = std::move(digestList);
  return prettyJson(message);
}

std::vector<AngleItem> normaliseAngles(const Json& angles) {
  // A brain may send the angles as text instead of a list. This path does not apply the limit of
  // three below.
  if (angles.is_string()) return parseAngleText(angles.get<std::string>());
  std::vector<AngleItem> items;
  if (!angles.is_array()) return items;
  for (const Json& element : angles) {
    AngleItem item;
    item.title = trimWhite(textOr(element, "title"));
    // An angle without a title is dropped and does not count towards the three.
    if (item.title.empty()) continue;
    item.doText = trimWhite(textOr(element, "do"));
    item.evidence = trimWhite(textOr(element, "evidence"));
    item.quote = trimWhite(textOr(element, "quote"));
    items.push_back(std::move(item));
    if (items.size() == 3) break;
  }
  return items;
}

std::vector<ObstacleItem> normaliseObstacles(const Json& obstacles, double defaultTotal) {
  std::vector<ObstacleItem> items;
  if (!obstacles.is_array()) return items;
  for (const Json& element : obstacles) {
    ObstacleItem item;
    item.theme = trimWhite(textOr(element, "theme"));
    if (item.theme.empty()) continue;
    // A figure no sample can have is the model's slip: read as missing.
    auto count = [&](const char* key) {
      const double value = looseNumber(memberOrNull(element, key));
      return isPlausibleCount(value) ? value : 0;
    };
    item.videoHits = count("videoHits");
    item.commentCount = count("commentCount");
    const double total = count("videoTotal");
    // A missing, zero or implausible total becomes the sample's own. With a default of 10, an
    // answer of 8 hits and no total reads as 8/10.
    item.videoTotal = total == 0 ? defaultTotal : total;
    item.quote = trimWhite(textOr(element, "quote"));
    // Whatever is not exactly "content" is taken as a purchase obstacle, including a missing kind.
    item.kind = textOr(element, "kind") == "content" ? "content" : "buy";
    items.push_back(std::move(item));
  }
  return items;
}

namespace {

Brief briefFromAnswer(const Json& answer, const ResearchSample& sample, bool incomplete) {
  const SampleTotals totals = sampleTotalsOf(sample.videos, sample.commentsByVideo);
  const double defaultTotal = totals.defaultVideoTotal();
  std::vector<AngleItem> angleList = normaliseAngles(memberOrNull(answer, "angles"));
  std::vector<ObstacleItem> obstacleList = normaliseObstacles(memberOrNull(answer, "obstacles"), defaultTotal);
  const Json& whyHitPoints = memberOrNull(answer, "whyHitPoints");

  Brief brief;
  brief.incomplete = incomplete;
  brief.gaps = sample.gaps;
  brief.heat = presentText(answer, "heat").value_or("样本不足，无法判断热度。");
  // The prompt asks only for whyHitPoints, so the text is usually joined from them; a whyHit text
  // wins when the answer has one.
  if (auto whyHit = presentText(answer, "whyHit")) {
    brief.whyHit = *whyHit;
  } else {
    brief.whyHit = joinedWhyPoints(whyHitPoints);
    if (brief.whyHit.empty()) brief.whyHit = "文案样本不足。";
  }
  brief.whyHitPoints = whyPointsOf(whyHitPoints);
  if (auto commentCross = presentText(answer, "commentCross")) {
    brief.commentCross = *commentCross;
  } else {
    // Text from the answer is kept even when it also has an obstacle list; the list then fills
    // only brief.obstacles.
    brief.commentCross = obstacleList.empty() ? "评论还没交叉完。" : renderObstacles(obstacleList);
  }
  if (!angleList.empty()) {
    brief.angles = renderAngles(angleList);
  } else {
    brief.angles = presentText(answer, "angles").value_or("证据不足，暂不给拍摄角度。");
  }
  // Needs brief.angles set above, and must come after renderAngles because it moves the list away.
  // The fixed fallback sentence has no numbered line, so it parses to no angles.
  brief.angleItems = angleList.empty() ? parseAngleText(brief.angles) : std::move(angleList);
  // Follows the same order for the same reason: commentCross must be settled before it is parsed,
  // and the list is moved only after its last use.
  brief.obstacles = obstacleList.empty() ? parseObstacleText(brief.commentCross, defaultTotal) : std::move(obstacleList);
  brief.verdict = trimWhite(textOr(answer, "verdict"));
  brief.heatHeadline = trimWhite(textOr(answer, "heatHeadline"));
  brief.whyHitHeadline = trimWhite(textOr(answer, "whyHitHeadline"));
  brief.sortRule = sortRuleText;

  BriefDocument document;
  document.keyword = sample.keyword;
  document.country = sample.country;
  document.incomplete = incomplete;
  document.gaps = sample.gaps;
  document.demo = sample.dataMode == "demo";
  document.verdict = brief.verdict;
  document.heatHeadline = brief.heatHeadline;
  document.sampleLine = sampleLineOf(totals);
  document.heat = brief.heat;
  document.whyHitHeadline = brief.whyHitHeadline;
  document.whyHit = brief.whyHit;
  document.commentCross = brief.commentCross;
  document.angles = brief.angles;
  // Rendered last, from the values already settled in the brief, so the Markdown and the members
  // agree.
  brief.markdown = renderBriefMarkdown(document);
  return brief;
}

}  // namespace

Brief writeBrief(Brain& brain, const ResearchSample& sample, Signal signal) {
  const std::string answerText = brain.complete(briefSystemPrompt(sample.dataMode), briefUserMessage(sample), signal);
  // An answer without a JSON object throws here; no fallback brief is made.
  return briefFromAnswer(extractJsonObject(answerText), sample, sample.incomplete());
}

Brief dataOnlyBrief(const std::string& verdict, const ResearchSample& sample) {
  // With the verdict as the only member, the other sections take their fallback sentences and both
  // lists stay empty. The brief is marked incomplete even if the sample itself is complete.
  return briefFromAnswer(Json{{"verdict", verdict}}, sample, true);
}

}  // namespace zindra
