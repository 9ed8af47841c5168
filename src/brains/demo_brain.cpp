/*
 * Answers the pipeline's prompts by rule instead of by model. DemoBrain::complete picks an answer
 * function from marker words in the system prompt, and that function reads its data from the user
 * message, as loose JSON or as marked lines. Comments are matched against one fixed theme table;
 * the digest answer counts the matches, and the brief answer merges the themes of several digests
 * into obstacles and shooting angles. The functions keep no state between calls beyond constant
 * tables, so equal messages get equal answers.
 */
#include "brains/demo_brain.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <initializer_list>
#include <iterator>

#include "core/errors.h"
#include "core/helpers.h"
#include "core/prompt_markers.h"
#include "core/text.h"

namespace zindra {

namespace {

constexpr std::string_view defaultDemoKeyword = "空气炸锅";

// The theme words for which the demo's brief marks an item as a wish for the
// next video rather than a buying obstacle. Narrower on purpose than
// isContentWish, the rule for themes read back from a model's text: the demo
// writes each item's kind itself, from its own theme table, where no theme
// mentions "内容".
constexpr std::string_view demoNextVideoWishWords[] = {"安装", "下一条", "想看"};

bool isAsciiWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// ASCII bytes never occur inside a multi-byte UTF-8 sequence, so a byte scan
// finds exactly the ASCII neighbours of each "cod".
bool containsWholeWordCod(std::string_view lowered) {
  // The search resumes one byte further on, so a rejected "cod" inside a longer word does not hide
  // a free-standing one later: in "code, cod?" the first hit fails on the "e" and the second
  // succeeds.
  for (std::size_t at = lowered.find("cod"); at != std::string_view::npos; at = lowered.find("cod", at + 1)) {
    bool freeBefore = at == 0 || !isAsciiWordChar(lowered[at - 1]);
    // The size test comes first because a "cod" that ends the text has no following byte to look
    // at.
    bool freeAfter = at + 3 >= lowered.size() || !isAsciiWordChar(lowered[at + 3]);
    if (freeBefore && freeAfter) return true;
  }
  return false;
}

template <typename Parts>
bool containsAny(std::string_view text, const Parts& parts) {
  return std::any_of(std::begin(parts), std::end(parts), [&](std::string_view part) { return contains(text, part); });
}

// A braced list cannot deduce the template's Parts, so such calls need this overload. The explicit
// template argument below sends the call to the template; without it, the function would call
// itself forever.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
  return containsAny<std::initializer_list<std::string_view>>(text, parts);
}

const Json& listOrEmpty(const Json& object, const char* key) {
  // Static so that the returned reference stays valid after the call when the member is missing or
  // is no array.
  static const Json empty = Json::array();
  const Json& value = memberOrNull(object, key);
  return value.is_array() ? value : empty;
}

// The line after a marker, cut at the first line end.
std::string restOfLine(std::string_view text) {
  std::size_t end = text.size();
  for (std::string_view lineEnd : {"\n", "\r", "\u2028", "\u2029"}) {
    // find gives npos, the largest size, for a line end that is absent, so the minimum leaves the
    // cut where it was. The two Unicode separators are multi-byte strings and are searched for
    // whole.
    end = std::min(end, text.find(lineEnd));
  }
  return std::string(text.substr(0, end));
}

// One theme summed over the digests: commentCount adds up the reported counts, while videoCount
// rises by at most one per digest.
struct GatheredTheme {
  std::string name;
  double commentCount = 0;
  std::string quote;
  double videoCount = 0;
};

// Themes across the digests, in the order first met.
std::vector<GatheredTheme> gatherThemes(const Json& digests) {
  std::vector<GatheredTheme> themes;
  for (const Json& digest : digests) {
    // Names already counted for this digest. If one digest lists a theme twice with counts 3 and
    // 2, commentCount grows by 5 but videoCount by 1.
    std::vector<std::string> seenHere;
    for (const Json& entry : listOrEmpty(digest, "commentThemes")) {
      std::string name = textOr(entry, "theme");
      if (name.empty()) continue;
      auto it = std::find_if(themes.begin(), themes.end(), [&](const GatheredTheme& t) { return t.name == name; });
      if (it == themes.end()) {
        themes.push_back({name, 0, "", 0});
        // push_back may move the vector's storage, so the iterator has to be taken again before it
        // is used below.
        it = themes.end() - 1;
      }
      it->commentCount += numberOr(entry, "count", 1);
      // The first non-empty quote is kept; later digests only fill a gap.
      if (it->quote.empty()) it->quote = textOr(entry, "quote");
      if (std::find(seenHere.begin(), seenHere.end(), name) == seenHere.end()) {
        seenHere.push_back(name);
        it->videoCount += 1;
      }
    }
  }
  return themes;
}

bool startsWithAsciiLetter(std::string_view text) {
  return !text.empty() && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
}

// The angle's subject for the verdict: the title without its leading "拍".
std::string angleName(std::string_view title) {
  constexpr std::string_view shoot = "拍";
  if (startsWith(title, shoot)) title.remove_prefix(shoot.size());
  // Trimming removes the space that titles have before a Latin name: "拍 Shopee 比价" gives "Shopee
  // 比价".
  return trimWhite(title);
}

}  // namespace

// The order of the table shows in the results: the digest lists its themes in this order, and
// pairing tries them in this order. Fragments must be lower case, because they are compared with
// lowered text. The table is built once, so references to it stay valid.
const std::vector<DemoTheme>& demoThemes() {
  static const std::vector<DemoTheme> themes = {
      {"东马运费", {"postage", "sabah", "sarawak", "运费", "东马"}},
      {"Shopee 比价", {"shopee", "cheaper", "比价", "harga"}},
      {"真假", {"fake", "authentic", "假", "防伪"}},
      {"现货", {"ready stock", "indent", "现货"}},
      {"电压插头", {"240v", "plug type", "电压"}},
      {"尺码", {"size", "尺码"}},
      {"货到付款", {"cod", "货到付款"}},
      {"安装", {"install", "安装"}},
  };
  return themes;
}

// The third field, the evidence, is left empty because no counted comments stand behind these
// angles.
const std::vector<AngleItem>& demoFallbackAngles() {
  static const std::vector<AngleItem> angles = {
      {"拍运费透明表", "开场报东马运费和落地价。", "", "Postage to Sabah berapa?"},
      {"拍和 Shopee 同款对比", "并排标价和券后价。", "", "Shopee cheaper sia"},
      {"拍防伪", "Hologram 特写。", "", "Authentic ke? Takut fake"},
  };
  return angles;
}

namespace {

// The table's fragments are lower case already; the text must be too.
bool loweredTextMatches(const DemoTheme& theme, std::string_view lowered) {
  for (const std::string& fragment : theme.fragments) {
    bool hit = fragment == "cod" ? containsWholeWordCod(lowered) : contains(lowered, fragment);
    if (hit) return true;
  }
  return false;
}

}  // namespace

// Lowers the text on each call. demoDigestAnswer goes straight to loweredTextMatches instead, with
// text it has lowered beforehand.
bool demoThemeMatches(const DemoTheme& theme, std::string_view text) {
  return loweredTextMatches(theme, toLowerUnicode(text));
}

Json readJsonLoose(std::string_view text) {
  std::size_t first = text.find('{');
  std::size_t last = text.rfind('}');
  // Also covers a "}" that comes before the first "{", as in "} {", where the length computed
  // below would wrap around.
  if (first == std::string_view::npos || last == std::string_view::npos || last < first) return Json::object();
  try {
    Json value = parseJson(text.substr(first, last - first + 1));
    return value.is_object() ? value : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

DemoKeyword readDemoKeyword(std::string_view user) {
  DemoKeyword result;
  std::size_t at = user.find(promptMarkers::keywordLine);
  if (at != std::string_view::npos) {
    // Only the rest of the marker's own line is the keyword; later lines of the message must not
    // leak into it.
    result.keyword = trimWhite(restOfLine(user.substr(at + promptMarkers::keywordLine.size())));
  }
  if (result.keyword.empty()) result.keyword = defaultDemoKeyword;
  // The Singapore label may stand anywhere in the message; without it the country is Malaysia.
  result.country = contains(user, countryLabel(Country::SG)) ? Country::SG : Country::MY;
  return result;
}

// Nothing is translated: the same keyword is offered as both the Chinese and the English term.
// Malaysia gets a third term with the country name appended, so it yields three terms and
// Singapore two.
std::string demoWordPackAnswer(std::string_view user) {
  DemoKeyword read = readDemoKeyword(user);
  Json terms = Json::array();
  terms.push_back({{"term", read.keyword}, {"lang", "zh"}});
  terms.push_back({{"term", read.keyword}, {"lang", "en"}});
  if (read.country == Country::MY) terms.push_back({{"term", read.keyword + " Malaysia"}, {"lang", "en"}});
  return compactJson(Json{{"terms", terms}});
}

std::string demoDigestAnswer(std::string_view user) {
  Json root = readJsonLoose(user);
  const Json& video = memberOrNull(root, "video");
  const Json& comments = listOrEmpty(root, "comments");

  // Lower-case each comment once rather than once per theme.
  std::vector<std::string> lowered;
  lowered.reserve(comments.size());
  // Entry i of this list belongs to comment i; the loops below index both together, so a comment
  // without text still needs its place.
  for (const Json& comment : comments) lowered.push_back(toLowerUnicode(textOr(comment, "text")));

  Json themes = Json::array();
  for (const DemoTheme& theme : demoThemes()) {
    int count = 0;
    std::string quote;
    for (std::size_t i = 0; i < comments.size(); ++i) {
      // Themes do not exclude each other: "Shopee cheaper, postage berapa?" counts once for the
      // price theme and once for the postage theme.
      if (!loweredTextMatches(theme, lowered[i])) continue;
      // The quote is the first matching comment in its original spelling, not the lowered copy.
      if (count == 0) quote = textOr(comments[i], "text");
      ++count;
    }
    if (count > 0) themes.push_back({{"theme", theme.theme}, {"count", count}, {"quote", quote}});
  }
  // When no comment touches the table, up to the first three comments stand in as themes of count
  // 1. With no comments at all, both lists stay empty.
  if (themes.empty()) {
    for (std::size_t i = 0; i < comments.size() && i < 3; ++i) {
      themes.push_back({{"theme", "评论原句"}, {"count", 1}, {"quote", textOr(comments[i], "text")}});
    }
  }
  Json obstacles = Json::array();
  for (const Json& theme : themes) obstacles.push_back(theme["theme"]);

  std::string hook = textOr(video, "title");
  if (hook.empty()) hook = "先比价再下单";
  Json answer = Json::object();
  answer["captionLanguage"] = "mixed";
  answer["hook"] = hook;
  answer["commentThemes"] = themes;
  answer["obstacles"] = obstacles;
  return compactJson(answer);
}

std::string demoBriefAnswer(std::string_view user) {
  Json root = readJsonLoose(user);
  std::string keyword = isPresent(root, "keyword") ? looseText(root["keyword"]) : "这个词";
  std::string countryLabel = isPresent(root, "countryLabel") ? looseText(root["countryLabel"]) : "马来西亚";
  double videoCount = isPresent(root, "videoCount") ? looseNumber(root["videoCount"]) : 0;
  const Json& videos = listOrEmpty(root, "videos");
  const Json& digests = listOrEmpty(root, "digests");

  int hits = 0;
  for (const Json& video : videos) {
    // The threshold of 100000 plays is the "10 万播" of the heat headline below; change both
    // together.
    if (numberOr(video, "playCount", 0) >= 100000) ++hits;
  }

  std::vector<GatheredTheme> themes = gatherThemes(digests);
  // Themes seen in more videos come first. The sort is stable, so ties keep the order in which the
  // digests first named them, and the cut to three below stays predictable.
  std::stable_sort(themes.begin(), themes.end(),
                   [](const GatheredTheme& a, const GatheredTheme& b) { return a.videoCount > b.videoCount; });
  if (themes.size() > 3) themes.resize(3);

  // The largest of the digest count, the stated video count and 1: two digests with a stated count
  // of 5 give 5, and an empty request gives 1, so the total is never zero.
  double videoTotal = std::max({static_cast<double>(digests.size()), videoCount, 1.0});

  Json obstacles = Json::array();
  for (const GatheredTheme& theme : themes) {
    Json item = Json::object();
    item["theme"] = theme.name;
    item["videoHits"] = jsNumber(theme.videoCount);
    item["videoTotal"] = jsNumber(videoTotal);
    item["commentCount"] = jsNumber(theme.commentCount);
    item["quote"] = theme.quote;
    // Of the demo's own themes only "安装" becomes "content"; the others are "buy".
    item["kind"] = containsAny(theme.name, demoNextVideoWishWords) ? "content" : "buy";
    obstacles.push_back(std::move(item));
  }

  // These pointers refer to elements of obstacles, which must not be added to or removed from
  // while they are in use.
  std::vector<const Json*> angleSources;
  for (const Json& obstacle : obstacles) {
    if (obstacle["kind"] == "buy") angleSources.push_back(&obstacle);
  }
  // If the obstacles are all wishes, the angles are made from those instead.
  if (angleSources.empty()) {
    for (const Json& obstacle : obstacles) angleSources.push_back(&obstacle);
  }
  std::vector<AngleItem> angles;
  for (const Json* obstacle : angleSources) {
    if (angles.size() == 3) break;
    std::string theme = (*obstacle)["theme"].get<std::string>();
    std::string quote = (*obstacle)["quote"].get<std::string>();
    AngleItem angle;
    // A space separates "拍" from a Latin name: "现货" becomes "拍现货", "Shopee 比价" becomes "拍 Shopee
    // 比价".
    angle.title = (startsWithAsciiLetter(theme) ? "拍 " : "拍") + theme;
    angle.doText = "开场正面回答" + theme + "，别绕生活氛围。";
    angle.evidence = "出现在 " + compactJson((*obstacle)["videoHits"]) + "/" + compactJson((*obstacle)["videoTotal"]) +
                     " 条、约 " + compactJson((*obstacle)["commentCount"]) + " 条评论";
    angle.quote = quote.empty() ? "—" : quote;
    angles.push_back(std::move(angle));
  }
  // Reached with no angles only when the digests gave no theme, since any obstacle would have
  // supplied one.
  if (angles.empty()) angles = demoFallbackAngles();

  std::vector<std::string> angleNames;
  Json angleList = Json::array();
  for (const AngleItem& angle : angles) {
    angleNames.push_back(angleName(angle.title));
    angleList.push_back(
        {{"title", angle.title}, {"do", angle.doText}, {"evidence", angle.evidence}, {"quote", angle.quote}});
  }

  std::string firstTitle = videos.empty() ? "" : textOr(videos[0], "title");
  const std::vector<std::string> points = {"标题直接打现货和运费", "口播英/巫/华混用", "评论围着运费和比价转"};
  std::string whyHit;
  for (const std::string& point : points) whyHit += point + "。";

  Json answer = Json::object();
  answer["verdict"] = "先拍" + join(angleNames, "、") + "。演示样本，不是全网榜。";
  // The branch goes by the count stated in the message, not by the length of the videos list. It
  // keeps a ratio over zero out of the headline.
  answer["heatHeadline"] = videoCount == 0 ? std::string("演示源这次没吐出视频。")
                                           : "样本里 " + std::to_string(hits) + "/" + jsNumberText(videoCount) + " 条过 10 万播";
  answer["heat"] = "这是内置演示样本，不是全网指数。";
  answer["whyHitHeadline"] = firstTitle.empty()
                                 ? "「" + keyword + "」在" + countryLabel + "演示样本里，钩子是现货、运费和比价"
                                 : "标题直接打「" + firstTitle + "」";
  answer["whyHitPoints"] = points;
  answer["whyHit"] = whyHit;
  answer["obstacles"] = obstacles;
  answer["angles"] = angleList;
  return compactJson(answer);
}

std::string demoFollowUpAnswer(std::string_view user) {
  std::string_view question = user;
  std::size_t at = user.find(promptMarkers::followUpQuestion);
  // Declared outside the block because question becomes a view into it and is still read
  // afterwards.
  std::string trimmed;
  if (at != std::string_view::npos) {
    trimmed = trimWhite(user.substr(at + promptMarkers::followUpQuestion.size()));
    question = trimmed;
  }
  std::string lowered = toLowerUnicode(question);
  // Complaints are tested before countries, so a question with both "运费" and "新加坡" gets the
  // complaint answer.
  if (containsAny(lowered, {"差评", "抱怨", "运费", "假", "shopee"})) {
    return "只看已有评论：抱怨集中在运费和真假。原话 Postage to Sabah berapa? 以及 Authentic ke? Takut fake。"
           "演示模式不会重新搜索。";
  }
  if (containsAny(lowered, {"新加坡", "马来"})) {
    return "换国家要新开一场研究。演示源可以切马来/新加坡，但不会沿用这场的视频。";
  }
  return "演示模式只用这场已经拉到的样本回答，不会重新搜索。";
}

std::string demoThemePairingAnswer(std::string_view user) {
  const Json request = readJsonLoose(user);
  auto themesOf = [&](const char* side) {
    std::vector<std::string> themes;
    for (const Json& theme : listOrEmpty(memberOrNull(request, side), "themes")) {
      if (theme.is_string()) themes.push_back(theme.get<std::string>());
    }
    return themes;
  };
  const std::vector<std::string> left = themesOf("a");
  // Not const, because each theme that finds a partner is removed from this side.
  std::vector<std::string> right = themesOf("b");
  Json pairs = Json::array();
  for (const std::string& a : left) {
    for (const DemoTheme& known : demoThemes()) {
      // A theme may touch several table entries. If one entry has no partner left on the other
      // side, the next matching entry is tried.
      if (!demoThemeMatches(known, a)) continue;
      auto match = std::find_if(right.begin(), right.end(), [&](const std::string& b) { return demoThemeMatches(known, b); });
      if (match == right.end()) continue;
      pairs.push_back(Json{{"a", a}, {"b", *match}});
      // Each theme is paired at most once. With "运费贵" and "Sabah postage" against a single "东马运费",
      // the first takes it and the second stays unpaired.
      right.erase(match);
      break;
    }
  }
  return compactJson(Json{{"pairs", std::move(pairs)}});
}

std::string DemoBrain::complete(const std::string& system, const std::string& user, Signal signal) {
  checkAborted(signal);
  // The first marker found decides, so the order of these tests matters for a system prompt that
  // holds more than one. A prompt with none of them is treated as a follow-up question.
  if (contains(system, promptMarkers::themePairing)) return demoThemePairingAnswer(user);
  if (containsAny(system, {promptMarkers::wordPack, promptMarkers::wordPackAlso})) return demoWordPackAnswer(user);
  if (contains(system, promptMarkers::digest)) return demoDigestAnswer(user);
  if (containsAny(system, {promptMarkers::brief, promptMarkers::briefAlso})) return demoBriefAnswer(user);
  return demoFollowUpAnswer(user);
}

}  // namespace zindra
