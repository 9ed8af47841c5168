// The session JSON of the native side against the UI's record types
// (ui/src/model/records.ts). A session holding every member the field tables
// name, and the same session with every optional left out, are written as
// TypeScript object literals and type-checked: a member the native side
// writes that the UI does not declare, or one the UI requires that the
// native side may leave out, fails the check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/records.h"
#include "research/coverage.h"
#include "research/number_check.h"
#include "research/quote_check.h"
#include "research/run_cost.h"
#include "support/typescript_check.h"

using namespace zindra;
namespace fs = std::filesystem;

namespace {

// ---- Walking the field tables ----

struct MemberSeen {
  std::string path;
  bool optional = false;  // an optional or a later member: it may be left out
  bool present = false;
};

template <FieldRecord Record>
void collectMembers(const Json& j, const std::string& path, std::vector<MemberSeen>& seen);

// Members of the records inside `value`; a list must hold an item, so that
// the items' types are checked too.
template <typename T>
void collectInside(const Json& value, const std::string& path, std::vector<MemberSeen>& seen) {
  if constexpr (isOptional<T>) {
    collectInside<typename T::value_type>(value, path, seen);
  } else if constexpr (FieldRecord<T>) {
    collectMembers<T>(value, path, seen);
  } else if constexpr (isNamedList<T>) {
    if (!value.is_object() || value.empty()) seen.push_back({path + "/*", false, false});
    for (auto it = value.begin(); it != value.end(); ++it) {
      collectInside<typename T::value_type::second_type>(it.value(), path + "/" + it.key(), seen);
    }
  } else if constexpr (isList<T>) {
    if (!value.is_array() || value.empty()) seen.push_back({path + "/0", false, false});
    for (std::size_t i = 0; i < value.size(); ++i) {
      collectInside<typename T::value_type>(value[i], path + "/" + std::to_string(i), seen);
    }
  }
}

template <FieldRecord Record>
void collectMembers(const Json& j, const std::string& path, std::vector<MemberSeen>& seen) {
  auto visit = [&](const auto& field) {
    using Member = std::remove_cvref_t<decltype(std::declval<Record>().*field.member)>;
    const std::string at = path + "/" + field.name;
    const bool present = j.is_object() && j.contains(field.name);
    seen.push_back({at, isOptional<Member> || field.laterFlag != nullptr || field.onlyWhenFilledIn, present});
    if (present) collectInside<Member>(j[field.name], at, seen);
  };
  std::apply([&](const auto&... field) { (visit(field), ...); }, Record::fields);
}

template <FieldRecord Record>
std::vector<MemberSeen> membersOf(const Json& j) {
  std::vector<MemberSeen> seen;
  collectMembers<Record>(j, "", seen);
  return seen;
}

// Empties every optional and every later member, all the way down.
template <typename T>
void leaveOutOptionals(T& value) {
  if constexpr (isOptional<T>) {
    value.reset();
  } else if constexpr (FieldRecord<T>) {
    auto clear = [&](const auto& field) {
      auto& member = value.*field.member;
      if (field.laterFlag) {
        value.*field.laterFlag = false;
        member = {};
      } else {
        leaveOutOptionals(member);
      }
    };
    std::apply([&](const auto&... field) { (clear(field), ...); }, T::fields);
  } else if constexpr (isNamedList<T>) {
    for (auto& entry : value) leaveOutOptionals(entry.second);
  } else if constexpr (isList<T>) {
    for (auto& item : value) leaveOutOptionals(item);
  }
}

// ---- The sessions ----

ResearchSession fullSession() {
  ResearchSession s;
  s.id = "research_mj5k2x1a_4f9q0z";
  s.country = "MY";
  s.keyword = "空气炸锅";
  s.wordPack.input = "空气炸锅";
  s.wordPack.country = "MY";
  s.wordPack.terms = {WordPackTerm{"penggoreng udara", "ms", false, "无结果", Json::object()}};

  s.videos = {VideoRecord{.id = "my1",
                          .title = "Air fryer murah",
                          .caption = "Air fryer 5L",
                          .author = "kedai",
                          .authorId = "6900000000000000001",
                          .playCount = 412000,
                          .likeCount = 9000,
                          .commentCount = 80,
                          .shareCount = 120,
                          .createTime = 1700000000,
                          .url = "https://www.tiktok.com/@kedai/video/my1",
                          .matchedKeyword = "air fryer"}};
  s.commentsByVideo = {{"my1", {CommentRecord{"c1", "my1", "Postage to Sabah berapa? 🔥", 3, true, false, Json::object()}}}};
  s.digests = {CommentDigest{"my1", "ms", "便宜", {CommentTheme{"东马运费", 4, "Postage to Sabah berapa?", Json::object()}},
                             {"运费"}, Json::object()}};

  Brief& b = s.brief;
  b.incomplete = true;
  b.gaps = {"评论只拉到 1/1 条"};
  b.heat = "热";
  b.whyHit = "便宜";
  b.commentCross = "- **东马运费**";
  b.angles = "**1 | 拍东马运费**";
  b.markdown = "# Zindra brief";
  b.sortRule = sortRuleText;
  b.verdict = "先拍东马运费";
  b.heatHeadline = "样本里 1/1 条过 10 万播";
  b.whyHitHeadline = "便宜";
  b.whyHitPoints = {"便宜"};
  b.obstacles = {ObstacleItem{"东马运费", 1, 1, 4, "Postage ke Sabah?", "buy", Json::object()}};
  b.angleItems = {AngleItem{"拍东马运费", "开场正面回答东马运费", "出现在 1/1 条", "Postage to Sabah berapa?", Json::object()}};
  s.messages = {SessionMessage{"assistant", "# Zindra brief", Json::object()}};
  s.dataMode = "demo";
  s.sourceId = "mock";

  // The angle's quote is a comment's, the obstacle's is not: the check holds
  // the members of a found quote and of an unfound one.
  s.quoteCheck = checkBriefQuotes(s);
  // The obstacle's share holds, its comment count (4 of 1 pulled) does not.
  s.numberCheck = checkBriefNumbers(s);

  RunCoverage coverage;
  coverage.terms = {TermCoverage{"penggoreng udara", "ms", "dropped", {WindowCoverage{30, 0}, WindowCoverage{7, 0}},
                                 "搜索出错"}};
  coverage.videos = {VideoCoverage{"my1", 80, 1, 1, 1, "noMore"}};
  coverage.pendingVideos = {"my2"};
  coverage.rateLimits = {RateLimitCoverage{"source", 429, 3, 4, 1}};
  s.coverage = coverage;

  const RunCost cost{.brain = "openrouter",
                     .model = "vendor/model",
                     .modelCalls = 3,
                     .modelMs = 1200,
                     .promptTokens = 5000,
                     .completionTokens = 900,
                     .modelCostUsd = 0.012,
                     .modelCostBasis = "gateway",
                     .source = "tikhub",
                     .searchCalls = 2,
                     .commentPageCalls = 1,
                     .sourceMs = 800,
                     .dataCostUsd = 0.003,
                     .dataUsdPerRequest = tikhubUsdPerRequest,
                     .elapsedMs = 2100,
                     .estimate = RunEstimate{2, 3, 2, 12, 10, 400, 4000, 9000, 710, 2350, 0.01, 0.05, 0.012, 0.412}};
  s.runCost = cost;
  return s;
}

// A member one check item has and another one leaves out.
bool inAnItemOfTheChecks(const MemberSeen& member) {
  return member.optional &&
         (member.path.rfind("/quoteCheck/quotes/", 0) == 0 || member.path.rfind("/numberCheck/figures/", 0) == 0);
}

std::vector<std::string> pathsWhere(const std::vector<MemberSeen>& seen, bool (*test)(const MemberSeen&)) {
  std::vector<std::string> paths;
  for (const MemberSeen& member : seen) {
    if (test(member)) paths.push_back(member.path);
  }
  return paths;
}

// ---- The type check ----

const fs::path uiDir = ZINDRA_UI_DIR;

std::string typedModule(const zindra::testing::TypeScriptDir& dir,
                        const std::vector<std::pair<std::string, Json>>& sessions) {
  std::string text = "import type { ResearchSession } from \"" + dir.importPath("src/model/records") + "\";\n";
  for (const auto& [name, session] : sessions) {
    text += "export const " + name + ": ResearchSession = " + prettyJson(session) + ";\n";
  }
  return text;
}

class UiRecordTypes : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::vector<std::pair<std::string, Json>>& sessions) {
    dir_.write(name, typedModule(dir_, sessions));
  }
  zindra::testing::TypeScriptDir dir_{uiDir};
};

}  // namespace

TEST(RecordTypes, TheFullSessionHoldsEveryMemberAndTheSparseOneNoOptional) {
  const ResearchSession full = fullSession();
  const std::vector<MemberSeen> inFull = membersOf<ResearchSession>(toJson(full));
  EXPECT_EQ(pathsWhere(inFull, [](const MemberSeen& m) { return !m.present && !inAnItemOfTheChecks(m); }),
            std::vector<std::string>{});
  // A check holds the ids of a found quote and the note of one not found
  // (or of a figure that fails), never both.
  const Json quotes = toJson(*full.quoteCheck).at("quotes");
  ASSERT_EQ(quotes.size(), 3u);  // the angle's, the obstacle's and the digest theme's
  EXPECT_TRUE(quotes[0].contains("commentId") && quotes[0].contains("videoId"));
  EXPECT_TRUE(quotes[1].contains("note"));
  const Json figures = toJson(*full.numberCheck).at("figures");
  ASSERT_EQ(figures.size(), 3u);  // the angle's share, the obstacle's share and its comment count
  EXPECT_FALSE(figures[1].contains("note"));
  EXPECT_TRUE(figures[2].contains("note"));

  ResearchSession sparse = full;
  leaveOutOptionals(sparse);
  const std::vector<MemberSeen> inSparse = membersOf<ResearchSession>(toJson(sparse));
  EXPECT_EQ(pathsWhere(inSparse, [](const MemberSeen& m) { return m.optional == m.present; }),
            std::vector<std::string>{});
}

TEST_F(UiRecordTypes, TheUiTypesTakeTheNativeSessionsAndNothingElse) {
  const ResearchSession full = fullSession();
  ResearchSession sparse = full;
  leaveOutOptionals(sparse);
  write("sessions.ts", {{"full", toJson(full)}, {"sparse", toJson(sparse)}});

  // The check must bite: a member the UI does not know, deep inside, and a
  // required member left out.
  Json unknown = toJson(full);
  unknown["brief"]["angleItems"][0]["reason"] = "x";
  Json missing = toJson(sparse);
  missing["videos"][0].erase("matchedKeyword");
  write("unknown_member.ts", {{"unknown", unknown}});
  write("missing_member.ts", {{"missing", missing}});

  ASSERT_TRUE(dir_.compilerInstalled()) << "the UI's packages are not installed (npm ci)";
  const zindra::testing::TypeCheck checked = dir_.check();
  EXPECT_NE(checked.status, 0);
  std::vector<std::string> unexpected;
  bool unknownFound = false;
  bool missingFound = false;
  for (const std::string& line : checked.errors()) {
    if (line.rfind("unknown_member.ts(", 0) == 0 && line.find("\"reason\"") != std::string::npos) {
      unknownFound = true;
    } else if (line.rfind("missing_member.ts(", 0) == 0 && line.find("'matchedKeyword'") != std::string::npos) {
      missingFound = true;
    } else {
      unexpected.push_back(line);
    }
  }
  EXPECT_EQ(unexpected, std::vector<std::string>{}) << checked.output;
  EXPECT_TRUE(unknownFound) << checked.output;
  EXPECT_TRUE(missingFound) << checked.output;
}
