// The evidence a session keeps is read into typed records and written back
// as it was stored: a session from the first version that kept evidence
// (its estimate had one model-call figure, its coverage no rate limits)
// reads, shows and saves back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "core/evidence_records.h"
#include "core/json.h"
#include "core/records.h"
#include "report/report_model.h"

using namespace zindra;

namespace {

const std::string firstEvidence =
    R"({"id":"research_1","country":"MY","keyword":"风扇","wordPack":{"input":"风扇","country":"MY","terms":[]},)"
    R"("videos":[],"commentsByVideo":{},"digests":[],)"
    R"("brief":{"incomplete":false,"gaps":[],"heat":"","whyHit":"","commentCross":"","angles":"","markdown":"# b",)"
    R"("sortRule":""},"messages":[],)"
    R"("quoteCheck":{"found":1,"total":2,"countText":"原话核对：1/2 句在样本评论里","quotes":[)"
    R"({"text":"Postage?","found":true,"commentId":"c1","videoId":"my1","where":"angles/0"},)"
    R"({"text":"Murah","found":false,"where":"angles/1","note":"样本评论里没找到这句原话"}]},)"
    R"("coverage":{"terms":[{"term":"fan","lang":"en","outcome":"dropped","windows":[{"days":30,"videos":0}],)"
    R"("error":"搜索出错"}],"videos":[{"videoId":"my1","commentCount":80,"commentsPulled":1,"commentsKept":1,)"
    R"("pages":1,"stopReason":"noMore"}],"pendingVideos":["my2"]},)"
    R"("runCost":{"brain":"openrouter","model":"vendor/model","modelCalls":3,"modelMs":1200.5,"promptTokens":5000,)"
    R"("completionTokens":900,"modelCostUsd":0.012,"modelCostBasis":"gateway","source":"tikhub","searchCalls":2,)"
    R"("commentPageCalls":1,"sourceMs":800,"dataCostUsd":0.003,"dataUsdPerRequest":0.001,"elapsedMs":2100,)"
    R"("estimate":{"modelCalls":12,"searchCallsLow":2,"searchCallsHigh":24,"commentPageCallsLow":1,)"
    R"("commentPageCallsHigh":400,"promptTokensLow":4000,"promptTokensHigh":9000,"completionTokensLow":710,)"
    R"("completionTokensHigh":2350,"modelCostLowUsd":0.01,"modelCostHighUsd":0.05}}})";

}  // namespace

TEST(StoredEvidence, TheFirstStoredEvidenceReadsTypedAndWritesBackByteForByte) {
  const ResearchSession session = sessionFromJson(parseJson(firstEvidence));
  ASSERT_TRUE(session.quoteCheck && session.coverage && session.runCost && session.runCost->estimate);
  EXPECT_FALSE(session.numberCheck);
  EXPECT_EQ(session.quoteCheck->quotes[1].note, "样本评论里没找到这句原话");
  EXPECT_EQ(session.coverage->terms[0].error, "搜索出错");
  EXPECT_EQ(session.runCost->modelMs, 1200.5);
  // The one model-call figure is both ends.
  EXPECT_EQ(session.runCost->estimate->modelCallsLow, 12);
  EXPECT_EQ(session.runCost->estimate->modelCallsHigh, 12);

  EXPECT_EQ(compactJson(toJson(session)), firstEvidence);

  // A text changed after reading (a key masked) changes only that text.
  ResearchSession masked = session;
  masked.coverage->terms[0].error = "搜索出错 ***";
  Json expected = parseJson(firstEvidence);
  expected["coverage"]["terms"][0]["error"] = "搜索出错 ***";
  EXPECT_EQ(compactJson(toJson(masked)), compactJson(expected));

  // The report draws the estimate as this version writes it.
  const Json shown = toJson(buildReportModel(session))["cost"]["estimate"];
  EXPECT_EQ(shown["modelCallsLow"], 12);
  EXPECT_EQ(shown["modelCallsHigh"], 12);
  EXPECT_FALSE(shown.contains("modelCalls"));
}

TEST(StoredEvidence, ARecordReadWritesItsStoredMembersInOrderAndWhatItGainedAfter) {
  const std::string stored = R"({"lang":"en","future":{"x":1},"term":"fan","windows":[{"videos":3,"days":7}]})";
  TermCoverage term = readFields<TermCoverage>(parseJson(stored));
  EXPECT_EQ(term.term, "fan");
  EXPECT_EQ(term.windows[0].days, 7);
  EXPECT_EQ(compactJson(writeFields(term)), stored);

  // A member filled in after reading comes after the stored ones; one that
  // is still empty stays out.
  term.error = "出错";
  EXPECT_EQ(compactJson(writeFields(term)), stored.substr(0, stored.size() - 1) + R"(,"error":"出错"})");

  // Made in memory: the whole table in its order, an empty optional left out.
  TermCoverage made;
  made.term = "fan";
  EXPECT_EQ(compactJson(writeFields(made)), R"({"term":"fan","lang":"","outcome":"","windows":[]})");
  // Forgetting the stored form gives the same as one made now.
  EXPECT_EQ(compactJson(writeFields(asMadeNow(readFields<TermCoverage>(parseJson(stored))))),
            R"({"term":"fan","lang":"en","outcome":"","windows":[{"days":7,"videos":3}]})");
}
