// The evidence a run leaves beside its brief: its quotes checked against the
// comments, the coverage of the search and comment steps over a scripted MCP
// server, and the cost against a fake model gateway, with the estimate.
#include <gtest/gtest.h>

#include <algorithm>

#include "assembly/run_pricing.h"
#include "brains/demo_brain.h"
#include "brains/openrouter_brain.h"
#include "host/curl_http_client.h"
#include "report/report_model.h"
#include "research/run.h"
#include "research/word_pack.h"
#include "sources/mcp_video_source.h"
#include "sources/mock_source.h"
#include "support/raw_http_server.h"
#include "support/scripted_mcp_server.h"
#include "support/temp_home.h"
#include "research_fakes.h"

using namespace zindra;
using namespace zindra::testing;

namespace {

std::string okJson(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

WordPack demoPack() {
  DemoBrain brain;
  return expandWordPack("空气炸锅", Country::MY, brain, nullptr);
}

EstimateInput plan(std::string brainId, std::string sourceId, std::optional<WordPack> pack,
                   std::optional<TokenPrice> price = std::nullopt) {
  EstimateInput input;
  input.brainId = std::move(brainId);
  input.sourceId = std::move(sourceId);
  input.keyword = "空气炸锅";
  input.country = "MY";
  input.wordPack = std::move(pack);
  input.price = price;
  return input;
}

int keptCount(const WordPack& pack) {
  return static_cast<int>(std::count_if(pack.terms.begin(), pack.terms.end(), [](const auto& t) { return t.kept; }));
}

}  // namespace

TEST(RunEvidence, TheDemoRunFindsEveryQuoteAndStaysWithinItsEstimate) {
  DemoBrain brain;
  MockVideoSource source(0);
  ResearchSession session = runResearch({.country = Country::MY, .keyword = "空气炸锅", .source = source, .brain = brain});

  ASSERT_TRUE(session.quoteCheck && session.coverage && session.runCost);
  const Json& quotes = toJson(*session.quoteCheck);
  EXPECT_GT(quotes["total"].get<int>(), 0);
  EXPECT_EQ(quotes["found"], quotes["total"]) << quotes.dump(2);

  RunCoverage coverage = *session.coverage;
  EXPECT_TRUE(coverage.pendingVideos.empty());
  ASSERT_EQ(coverage.videos.size(), 10u);
  double kept = 0;
  for (const VideoCoverage& video : coverage.videos) kept += video.commentsKept;
  EXPECT_EQ(kept, 800);  // the brief's "交叉用已拉 800 条"

  RunCost cost = *session.runCost;
  EXPECT_EQ(cost.brain, "demo");
  EXPECT_EQ(cost.modelCalls, 12);  // expansion, ten digests, the brief
  EXPECT_EQ(cost.modelCostUsd, 0.0);
  EXPECT_EQ(cost.modelCostBasis, "free");
  EXPECT_EQ(cost.source, "mock");
  int searched = 0;
  for (const TermCoverage& term : coverage.terms) searched += static_cast<int>(term.windows.size());
  EXPECT_EQ(cost.searchCalls, searched);
  int pages = 0;
  for (const VideoCoverage& video : coverage.videos) pages += video.pages;
  EXPECT_EQ(cost.commentPageCalls, pages);
  EXPECT_EQ(cost.dataCostUsd, 0.0);
  ASSERT_TRUE(cost.estimate);
  EXPECT_EQ(cost.estimate->modelCallsHigh, cost.modelCalls);
  EXPECT_LE(cost.estimate->modelCallsLow, cost.modelCalls);
  EXPECT_LE(cost.estimate->commentPageCallsLow, cost.commentPageCalls);
  EXPECT_LE(cost.estimate->searchCallsLow, cost.searchCalls);
  EXPECT_GE(cost.estimate->searchCallsHigh, cost.searchCalls);
  EXPECT_GE(cost.estimate->commentPageCallsHigh, cost.commentPageCalls);
}

TEST(RunEvidence, ABrainThatInventsAQuoteIsCaughtWithoutTouchingTheBrief) {
  FakeBrain brain;
  brain.scripts["brief"] = [](const BrainCall&, int) {
    return R"({"angles":[{"title":"拍运费","quote":"postage?"},{"title":"拍比价","quote":"Lazada lagi murah"}]})";
  };
  FakeSource source;
  source.results[{"air fryer", 7}] = {video("v1", 9000), video("v2", 8000)};
  source.comments["v1"] = manyComments("v1", 3);
  source.comments["v1"][1].text = "postage? free ke";
  source.comments["v2"] = manyComments("v2", 2);
  ResearchSession session = runResearch({.country = Country::MY,
                                         .keyword = "空气炸锅",
                                         .wordPack = pack("MY", {term("air fryer", "en")}),
                                         .source = source,
                                         .brain = brain});

  // Two angles and the two digests' "postage?", found in v1's comments only.
  const Json& check = toJson(*session.quoteCheck);
  EXPECT_EQ(check["countText"], "原话核对：3/4 句在样本评论里");
  const Json& invented = check["quotes"][1];
  EXPECT_EQ(invented["text"], "Lazada lagi murah");
  EXPECT_EQ(invented["found"], false);
  EXPECT_EQ(invented["where"], "angles/1");
  EXPECT_EQ(invented["note"], "样本评论里没找到这句原话");
  const Json& fromOtherVideo = check["quotes"][3];
  EXPECT_EQ(fromOtherVideo["where"], "digests/1/commentThemes/0");
  EXPECT_EQ(fromOtherVideo["videoId"], "v1");
  EXPECT_EQ(fromOtherVideo["commentId"], "v1-c1");
  EXPECT_NE(session.brief.markdown.find("Lazada lagi murah"), std::string::npos);
  EXPECT_EQ(session.brief.markdown.find("原话核对"), std::string::npos);

  // The report checks what it shows: here also the obstacle it draws from
  // the digests' themes, since the brief gave none.
  ReportModel model = buildReportModel(session);
  EXPECT_EQ(quoteCountText(model.quoteCheck), "原话核对：4/5 句在样本评论里");
  EXPECT_EQ(toJson(model)["quoteCheck"]["quotes"][2]["where"], "obstacles/0");
}

// Coverage over a live source: a term with results, one without, a Malay
// term dropped, one switched off; a video whose pages end early, one that
// hits the page cap, one that answers an empty page, and a stop on the next.
TEST(RunEvidence, CoverageRecordsWhatTheSearchAndTheCommentPagesReached) {
  CancelToken stop;
  auto videoItem = [](const std::string& id, double plays, double comments) {
    return Json{{"aweme_id", id}, {"desc", "caption " + id},
                {"statistics", {{"play_count", plays}, {"comment_count", comments}}}};
  };
  auto commentList = [](const std::string& videoId, int from, int count) {
    Json list = Json::array();
    for (int i = from; i < from + count; ++i) {
      list.push_back({{"cid", videoId + "-" + std::to_string(i)}, {"text", "komen " + std::to_string(i)}});
    }
    return list;
  };
  auto page = [](const Json& request, const Json& comments, bool hasMore, double cursor) {
    return rpcResult(request, {{"structuredContent",
                                {{"data", {{"comments", comments}, {"has_more", hasMore}, {"cursor", cursor}}}}}});
  };
  ScriptedMcpServer server(tikhubLikeTools(), [&](const Json& request, const std::string& name, const Json& args) {
    if (name == "fetch_search_video") {
      Json items = Json::array();
      if (textOr(args, "keyword") == "air fryer") {
        // Listed in sample order: by plays + 8 × likes + 20 × comments.
        items = {videoItem("v1", 900000, 80), videoItem("v2", 800000, 5000), videoItem("v3", 700000, 60),
                 videoItem("v4", 600000, 900), videoItem("v5", 500000, 700)};
      }
      return rpcResult(request, {{"structuredContent", {{"data", {{"search_item_list", items}}}}}});
    }
    const std::string id = textOr(args, "aweme_id");
    if (id == "v1") return page(request, commentList("v1", 0, 5), false, 5);
    if (id == "v2") return page(request, commentList("v2", 0, 30), true, 30);  // the same page over and over
    if (id == "v3") return page(request, Json::array(), true, 0);
    stop.fire();
    return page(request, commentList(id, 0, 30), true, 30);
  });
  CurlHttpClient http;
  McpClient client(server.url(), "", http);
  client.initialize();
  ToolList tools = client.listTools();
  auto source = McpVideoSource::fromTools(std::move(client), tools, "custom");
  FakeBrain brain;

  WordPack terms = pack("MY", {term("air fryer", "en"), term("空气炸锅", "zh"), term("penggoreng udara", "ms"),
                               term("air fryer murah", "en", false)});
  ResearchSession session = runResearch(
      {.country = Country::MY, .keyword = "空气炸锅", .wordPack = terms, .source = *source, .brain = brain, .signal = &stop});

  ASSERT_TRUE(session.coverage);
  const Json& coverage = toJson(*session.coverage);
  EXPECT_EQ(compactJson(coverage["terms"]),
            R"([{"term":"air fryer","lang":"en","outcome":"found","windows":[{"days":30,"videos":5},{"days":7,"videos":5}]},)"
            R"({"term":"空气炸锅","lang":"zh","outcome":"empty","windows":[{"days":30,"videos":0},{"days":7,"videos":0}]},)"
            R"({"term":"penggoreng udara","lang":"ms","outcome":"dropped","windows":[{"days":30,"videos":0},{"days":7,"videos":0}]},)"
            R"({"term":"air fryer murah","lang":"en","outcome":"off","windows":[]}])");
  const Json& videos = coverage["videos"];
  ASSERT_EQ(videos.size(), 4u) << coverage.dump(2);  // v5 was never reached
  EXPECT_EQ(compactJson(videos[0]),
            R"({"videoId":"v1","commentCount":80,"commentsPulled":5,"commentsKept":5,"pages":1,"stopReason":"noMore"})");
  EXPECT_EQ(compactJson(videos[1]),
            R"({"videoId":"v2","commentCount":5000,"commentsPulled":30,"commentsKept":30,"pages":40,"stopReason":"pageCap"})");
  EXPECT_EQ(compactJson(videos[2]),
            R"({"videoId":"v3","commentCount":60,"commentsPulled":0,"commentsKept":0,"pages":1,"stopReason":"emptyPage"})");
  EXPECT_EQ(videos[3]["videoId"], "v4");
  EXPECT_EQ(videos[3]["stopReason"], "stopped");
  const Json& pending = coverage["pendingVideos"];
  EXPECT_EQ(pending.front(), "v3");
  EXPECT_EQ(pending.back(), "v5");

  RunCost cost = *session.runCost;
  EXPECT_EQ(cost.source, "custom");
  EXPECT_EQ(cost.searchCalls, 6);
  EXPECT_EQ(cost.commentPageCalls, 1 + 40 + 1 + 1);
  EXPECT_FALSE(cost.dataCostUsd);  // a custom server's price is not known
  EXPECT_EQ(coverageSummary(coverageFromJson(coverage)).rfind("搜了 3 个词（无结果 1，丢弃 1）；4 条视频拉到 ", 0), 0u)
      << coverageSummary(coverageFromJson(coverage));
}

// The model's cost from the gateway's usage: its own cost when it states one,
// else the tokens priced from the model catalogue; unknown without usage.
TEST(RunEvidence, ModelCostComesFromTheGatewaysUsageOrTheCataloguePrice) {
  const Json content = {{"commentThemes", {{{"theme", "东马运费"}, {"count", 5}, {"quote", ""}}}},
                        {"verdict", "先拍开箱对比。"}};
  struct Case {
    const char* name;
    Json usage;  // null: the answer has none
    std::optional<double> cost;
    std::string basis;
  } cases[] = {
      {"gateway cost", {{"prompt_tokens", 1000}, {"completion_tokens", 200}, {"cost", 0.0012}}, 11 * 0.0012, "gateway"},
      // ~openai/gpt-mini-latest at $0.75/M in and $4.50/M out.
      {"catalogue price", {{"prompt_tokens", 1000}, {"completion_tokens", 200}}, 11 * (1000 * 0.75e-6 + 200 * 4.5e-6),
       "catalogue"},
      {"no usage", nullptr, std::nullopt, "unknown"},
  };
  const WordPack pack = demoPack();
  for (const Case& c : cases) {
    Json answer = {{"choices", {{{"message", {{"content", content.dump()}}}}}}};
    if (!c.usage.is_null()) answer["usage"] = c.usage;
    RawHttpServer gateway(okJson(answer.dump()));
    ScopedEnv base("ZINDRA_OPENROUTER_BASE", gateway.url(""));
    CurlHttpClient http;
    BrainSetting setting;
    setting.kind = BrainKind::openrouter;
    setting.model = "~openai/gpt-mini-latest";
    setting.apiKey = "sk-test";
    OpenRouterBrain brain("sk-test", setting.model, http);
    MockVideoSource source(0);
    ResearchSession session = runResearch({.country = Country::MY,
                                           .keyword = "空气炸锅",
                                           .wordPack = pack,
                                           .source = source,
                                           .brain = brain,
                                           .pricing = pricingFor(setting, http)});

    RunCost cost = *session.runCost;
    EXPECT_EQ(cost.modelCalls, 11) << c.name;  // ten digests and the brief; the pack was given
    EXPECT_EQ(gateway.requests().size(), 11u) << c.name << ": pricing must not cost a request here";
    EXPECT_EQ(cost.model, "~openai/gpt-mini-latest") << c.name;
    EXPECT_EQ(cost.modelCostBasis, c.basis) << c.name;
    ASSERT_EQ(cost.modelCostUsd.has_value(), c.cost.has_value()) << c.name;
    if (c.cost) {
      EXPECT_NEAR(*cost.modelCostUsd, *c.cost, 1e-12) << c.name;
    }
    EXPECT_EQ(cost.promptTokens.has_value(), !c.usage.is_null()) << c.name;
    if (cost.promptTokens) {
      EXPECT_EQ(*cost.promptTokens, 11000) << c.name;
      EXPECT_EQ(*cost.completionTokens, 2200) << c.name;
    }
    EXPECT_GE(cost.elapsedMs, cost.modelMs) << c.name;
    ASSERT_TRUE(cost.estimate) << c.name;
    EXPECT_LT(*cost.estimate->modelCostLowUsd, *cost.estimate->modelCostHighUsd) << c.name;
  }
}

TEST(RunEvidence, APriceMissingFromTheBuiltInListIsLookedUpOnceInTheCatalogue) {
  const Json listing = {{"data",
                         {{{"id", "acme/model-x"},
                           {"name", "Acme X"},
                           {"context_length", 32000},
                           {"architecture", {{"output_modalities", {"text"}}}},
                           {"pricing", {{"prompt", "0.000001"}, {"completion", "0.000002"}}}}}}};
  RawHttpServer gateway(okJson(listing.dump()));
  ScopedEnv base("ZINDRA_OPENROUTER_BASE", gateway.url(""));
  CurlHttpClient http;
  BrainSetting setting;
  setting.kind = BrainKind::openrouter;
  setting.model = " acme/model-x ";
  setting.apiKey = "sk-test";

  ModelPricing pricing = pricedOnce(pricingFor(setting, http));
  EXPECT_EQ(pricing.model, "acme/model-x");
  for (int i = 0; i < 2; ++i) {
    auto price = pricing.price();
    ASSERT_TRUE(price);
    EXPECT_EQ(price->promptPerToken, 0.000001);
    EXPECT_EQ(price->completionPerToken, 0.000002);
  }
  EXPECT_EQ(gateway.requests().size(), 1u);

  setting.apiKey = "";
  EXPECT_FALSE(pricingFor(setting, http).price());  // no key, no look-up
  EXPECT_EQ(gateway.requests().size(), 1u);
  setting.kind = BrainKind::cli;
  setting.cli = "claude";
  EXPECT_FALSE(pricingFor(setting, http).price);
}

TEST(RunEvidence, TheEstimateForTheDemoPackCountsFromThePackAndTheFixedLimits) {
  const WordPack pack = demoPack();
  const int searches = 2 * keptCount(pack);
  int malay = 0;
  for (const WordPackTerm& term : pack.terms) malay += term.kept && term.lang == "ms" ? 1 : 0;

  RunEstimate demo = estimateRun(plan("demo", "mock", pack));
  // The smallest run: the brief alone, each Malay term dropped after one
  // search, one video with one page of comments.
  EXPECT_EQ(demo.modelCallsLow, 1);
  EXPECT_EQ(demo.modelCallsHigh, 11);
  EXPECT_EQ(demo.searchCallsLow, searches - malay);
  EXPECT_EQ(demo.searchCallsHigh, searches);
  EXPECT_EQ(demo.commentPageCallsLow, 1);
  EXPECT_EQ(demo.commentPageCallsHigh, 400);  // ten videos at the 40-page cap
  EXPECT_EQ(demo.modelCostLowUsd, 0.0);
  EXPECT_EQ(demo.dataCostHighUsd, 0.0);
  EXPECT_LT(demo.promptTokensLow, demo.promptTokensHigh);

  const TokenPrice price{0.75e-6, 4.5e-6};
  RunEstimate live = estimateRun(plan("openrouter", "tikhub", pack, price));
  EXPECT_NEAR(*live.dataCostLowUsd, (searches - malay + 1) * tikhubUsdPerRequest, 1e-12);
  EXPECT_NEAR(*live.dataCostHighUsd, (searches + 400) * tikhubUsdPerRequest, 1e-12);
  EXPECT_NEAR(*live.modelCostHighUsd,
              live.promptTokensHigh * price.promptPerToken + live.completionTokensHigh * price.completionPerToken,
              1e-12);

  // Without a pack the expansion is one more call, and the pack may hold
  // the keyword alone.
  RunEstimate expanding = estimateRun(plan("cli:claude", "custom", std::nullopt));
  EXPECT_EQ(expanding.modelCallsLow, 2);
  EXPECT_EQ(expanding.modelCallsHigh, 12);
  EXPECT_EQ(expanding.searchCallsLow, 2);
  EXPECT_EQ(expanding.searchCallsHigh, 24);  // the most terms an expanded pack keeps, in two windows
  EXPECT_FALSE(expanding.modelCostLowUsd);  // a local CLI: calls and time only
  EXPECT_FALSE(expanding.dataCostLowUsd);

  // Once the search is done only the videos it found are paged and digested.
  RunEstimate narrowed = estimateAfterSearch(plan("demo", "mock", pack), 8, 3);
  EXPECT_EQ(narrowed.modelCallsLow, 1);
  EXPECT_EQ(narrowed.modelCallsHigh, 4);
  EXPECT_EQ(narrowed.searchCallsLow, 8);
  EXPECT_EQ(narrowed.searchCallsHigh, 8);
  EXPECT_EQ(narrowed.commentPageCallsLow, 3);
  EXPECT_EQ(narrowed.commentPageCallsHigh, 120);
  EXPECT_LT(narrowed.promptTokensHigh, demo.promptTokensHigh);

  // An estimate stored with one model-call figure reads it as both ends.
  RunEstimate stored = estimateFromJson(Json{{"modelCalls", 11}, {"searchCallsLow", 4}, {"promptTokensLow", 1e300}});
  EXPECT_EQ(stored.modelCallsLow, 11);
  EXPECT_EQ(stored.modelCallsHigh, 11);
  EXPECT_EQ(stored.promptTokensLow, 0);
}

// A session stored before the evidence was kept loads, shows and saves back
// unchanged in the members it had.
TEST(RunEvidence, AnOldStoredSessionRoundTripsByteForByte) {
  const std::string stored =
      R"({"id":"research_mj5k2x1a_4f9q0z","country":"MY","keyword":"空气炸锅",)"
      R"("wordPack":{"input":"空气炸锅","country":"MY","terms":[{"term":"air fryer","lang":"en","kept":true}]},)"
      R"("videos":[{"id":"my1","title":"Air fryer murah","caption":"","author":"kedai","playCount":412000,)"
      R"("likeCount":9000,"commentCount":80,"createTime":1700000000,"matchedKeyword":"air fryer"}],)"
      R"("commentsByVideo":{"my1":[{"id":"c1","videoId":"my1","text":"Postage to Sabah berapa? 🔥","likeCount":3,)"
      R"("isPinned":false,"authorLiked":false}]},)"
      R"("digests":[{"videoId":"my1","captionLanguage":"ms","hook":"便宜","commentThemes":[{"theme":"东马运费",)"
      R"("count":4,"quote":"Postage to Sabah berapa?"}],"obstacles":["运费"]}],)"
      R"("brief":{"incomplete":false,"gaps":[],"heat":"热","whyHit":"便宜","commentCross":"- **东马运费**：出现在 1/1 条)"
      R"(、覆盖约 4 条评论。原话：`Postage ke Sabah?`","angles":"证据不足","markdown":"# Zindra brief","sortRule":"x"},)"
      R"("messages":[{"role":"assistant","content":"# Zindra brief"}],"savedAt":1700000001})";
  const ResearchSession session = sessionFromJson(Json::parse(stored));
  EXPECT_FALSE(session.quoteCheck || session.coverage || session.runCost);
  EXPECT_EQ(compactJson(toJson(session)), stored);

  // Shown: the quotes are checked from what the session holds; there is no
  // coverage or cost to show.
  ReportModel model = buildReportModel(session);
  // The angle made from the parsed obstacle and the obstacle quote a line no
  // comment holds; the digest's quote is part of one.
  EXPECT_EQ(quoteCountText(model.quoteCheck), "原话核对：1/3 句在样本评论里");
  Json shown = toJson(model);
  EXPECT_FALSE(shown.contains("coverage"));
  EXPECT_FALSE(shown.contains("cost"));
  EXPECT_FALSE(shown["videos"][0].contains("url"));

  // A follow-up saves it back with two more messages and nothing else new.
  FakeBrain brain;
  Json after = toJson(askFollowUp(session, "运费多少？", brain));
  Json expected = Json::parse(stored);
  expected["messages"].push_back({{"role", "user"}, {"content", "运费多少？"}});
  expected["messages"].push_back({{"role", "assistant"}, {"content", "answer"}});
  EXPECT_EQ(compactJson(after), compactJson(expected));

  // A session with the evidence keeps it as written.
  Json withEvidence = Json::parse(stored);
  withEvidence.erase("savedAt");
  withEvidence["quoteCheck"] = {{"found", 1}, {"total", 1}, {"future", true}};
  withEvidence["coverage"] = {{"terms", Json::array()}, {"videos", Json::array()}, {"pendingVideos", {"my2"}}};
  withEvidence["runCost"] = {{"brain", "demo"}, {"modelCalls", 3}, {"elapsedMs", 0.5}};
  withEvidence["savedAt"] = 1700000001;
  EXPECT_EQ(compactJson(toJson(sessionFromJson(withEvidence))), compactJson(withEvidence));
}
