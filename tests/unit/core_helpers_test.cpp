#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/errors.h"
#include "core/helpers.h"
#include "core/http.h"
#include "core/json.h"
#include "core/regex.h"
#include "core/secret_redaction.h"
#include "core/text.h"

using namespace zindra;

TEST(ExtractJsonObject, ReadsFencedProseWrappedAndBareAnswers) {
  struct Case {
    const char* answer;
    int expected;
  } cases[] = {
      {"{\"a\":1}", 1},
      {"```json\n{\"a\":2}\n```", 2},
      {"```JSON {\"a\":3}```", 3},
      {"```\n{\"a\":4}\n```", 4},
      {"好的，结果如下：{\"a\":5} 希望有用。", 5},
      {"  \n{\"a\":6}\u3000", 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extractJsonObject(c.answer)["a"], c.expected) << c.answer;
  }
}

TEST(ExtractJsonObject, FailsWithoutObjectOrOnReversedBraces) {
  try {
    extractJsonObject("no json here");
    FAIL();
  } catch (const ZindraError&) {
    FAIL() << "must be a plain error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "模型没有返回 JSON 对象");
  }
  EXPECT_THROW(extractJsonObject("} then {"), Json::parse_error);
  EXPECT_THROW(extractJsonObject("{ not json }"), Json::parse_error);
}

TEST(ExtractJsonObject, SurvivesHostileAnswers) {
  std::string deep(100000, '[');
  EXPECT_THROW(extractJsonObject("{\"a\":" + deep + "}"), Json::parse_error);
  Json invalidUtf8 = extractJsonObject("{\"t\":\"bad \xff\xfe bytes\"}");
  EXPECT_EQ(invalidUtf8["t"], "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");
  std::string big = "{\"t\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}";
  EXPECT_EQ(extractJsonObject(big)["t"].get<std::string>().size(), 10u * 1024 * 1024);
}

TEST(UserMessage, FollowsTheRulesInOrder) {
  auto of = [](auto error) { return userMessage(std::make_exception_ptr(error)); };
  EXPECT_EQ(of(ZindraError("brain_http", "模型请求失败", std::string("HTTP 500"))), "模型请求失败（HTTP 500）");
  EXPECT_EQ(of(ZindraError("brain_http", "模型请求失败 500: boom", std::string("500: boom"))),
            "模型请求失败 500: boom")
      << "a message that already holds the detail's start shows alone";
  std::string longDetail;
  for (int i = 0; i < 50; ++i) longDetail += "line\n  of\tdetail ";
  std::string shown = of(ZindraError("mcp_http", "连接失败", longDetail));
  std::string folded = "line of detail line of detail";
  EXPECT_EQ(shown.substr(0, std::string("连接失败（").size()), "连接失败（");
  EXPECT_NE(shown.find(folded), std::string::npos);
  EXPECT_EQ(utf16Length(shown), utf16Length("连接失败（") + 180 + 1);
  EXPECT_TRUE(endsWith(shown, "）"));
  EXPECT_EQ(of(ZindraError("no_videos", "没有视频")), "没有视频");
  EXPECT_EQ(of(AbortError()), "研究已中止。");
  // A stop is known by its type only: words about an abort are a failure.
  EXPECT_EQ(of(std::runtime_error("upstream request aborted")), "出了点问题：upstream request aborted");
  EXPECT_EQ(of(ZindraError("mcp_rpc", "数据源 tools/call 失败：Request ABORTED")), "数据源 tools/call 失败：Request ABORTED");
  // Whatever follows "Bearer" is a key, in any failure's text or detail.
  EXPECT_EQ(of(std::runtime_error("401 for Bearer sk-or-v1-abc")), "出了点问题：401 for Bearer ***");
  EXPECT_EQ(of(ZindraError("brain_http", "模型调用失败", std::string("Invalid credentials: Bearer sk-or-v1-abc"))),
            "模型调用失败（Invalid credentials: Bearer ***）");
  EXPECT_EQ(of(std::runtime_error("disk full")), "出了点问题：disk full");
  EXPECT_EQ(userMessage(std::make_exception_ptr(42)), "出了未知错误。");
  try {
    parseJson("{\"a\": oops");
  } catch (...) {
    EXPECT_EQ(userMessage(std::current_exception()), "出了点问题：返回的数据不是有效的 JSON。");
  }
}

TEST(MaskUrlCredentials, HidesUserAndPasswordOfEveryAddressOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"error for url (http://user:secret@host:8080/mcp)", "error for url (http://***@host:8080/mcp)"},
      {"a https://token@h/x and b http://u:p@g/", "a https://***@h/x and b http://***@g/"},
      {"http://host/path?mail=a@b.c", "http://host/path?mail=a@b.c"},
      {"no address, a@b", "no address, a@b"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(maskUrlCredentials(text), masked) << text;
  EXPECT_EQ(hostOfUrl(" http://user:pw@mcp.example:9000/a?b "), "mcp.example:9000");
}

// What the relay's failures read as: Chinese first, the client's own words
// kept in brackets, the address's credentials masked.
TEST(HttpFailureText, LeadsInChineseAndKeepsTheClientsWords) {
  const std::pair<std::string, std::string> cases[] = {
      {httpFailureText("builder error"), "请求的地址或请求头不合法（builder error）"},
      {httpFailureText("invalid HTTP method"), "请求方法不合法（invalid HTTP method）"},
      {httpFailureText("error sending request", "http://u:pw@h:1/x"),
       "请求没能发出，或没有收到回复（error sending request for url (http://***@h:1/x)）"},
      {httpFailureText("response body over the 32 MB limit", "http://h/"),
       "回复超过 32 MB 上限，已中断（response body over the 32 MB limit for url (http://h/)）"},
      {httpFailureText("error following redirect", "http://h/"),
       "跟随重定向时出错（error following redirect for url (http://h/)）"},
      {httpFailureText("request or response body error", "http://h/"),
       "读取回复时出错（request or response body error for url (http://h/)）"},
      {httpFailureText("error decoding response body", "http://h/"),
       "回复没法解码成文本（error decoding response body for url (http://h/)）"},
      // Credentials longer than the cut are masked whole, not cut in two.
      {httpFailureText("error sending request", "http://user:" + std::string(300, 'p') + "@h:1/x"),
       "请求没能发出，或没有收到回复（error sending request for url (http://***@h:1/x)）"},
      // An address handed in whole is not echoed whole.
      {httpFailureText("builder error", "http://h/" + std::string(10 << 20, 'a')),
       "请求的地址或请求头不合法（builder error for url (http://h/" + std::string(71, 'a') + "…)）"},
  };
  for (const auto& [shown, expected] : cases) EXPECT_EQ(shown, expected);
}

TEST(RetryAfter, ReadsSecondsOrADateFor429And503WithinTheBound) {
  auto response = [](int status, std::string value) {
    HttpResponse r;
    r.status = status;
    r.headers = {{"retry-after", std::move(value)}};
    return r;
  };
  using std::chrono::milliseconds;
  EXPECT_EQ(retryAfter(response(429, " 3 "), milliseconds(20000)), milliseconds(3000));
  EXPECT_EQ(retryAfter(response(503, "0"), milliseconds(20000)), milliseconds(0));
  EXPECT_EQ(retryAfter(response(429, "21"), milliseconds(20000)), std::nullopt);
  EXPECT_EQ(retryAfter(response(500, "1"), milliseconds(20000)), std::nullopt);
  EXPECT_EQ(retryAfter(response(429, "soon"), milliseconds(20000)), std::nullopt);
  EXPECT_EQ(retryAfter(response(429, "-1"), milliseconds(20000)), std::nullopt);
  // A date already past means now; one far ahead is beyond the bound.
  EXPECT_EQ(retryAfter(response(429, "Sun, 06 Nov 1994 08:49:37 GMT"), milliseconds(20000)), milliseconds(0));
  EXPECT_EQ(retryAfter(response(429, "Fri, 01 Jan 2100 00:00:00 GMT"), milliseconds(20000)), std::nullopt);
}

TEST(IsAbort, RecognisesTheAbortErrorByItsTypeAlone) {
  EXPECT_TRUE(isAbort(std::make_exception_ptr(AbortError())));
  EXPECT_EQ(errorCodeOf(std::make_exception_ptr(AbortError())), "aborted");
  for (auto error : {std::make_exception_ptr(ZindraError("mcp_rpc", "Operation ABORTED")),
                     std::make_exception_ptr(std::runtime_error("upstream request aborted")),
                     std::make_exception_ptr(std::runtime_error("abort"))}) {
    EXPECT_FALSE(isAbort(error));
    EXPECT_NE(errorCodeOf(error), "aborted");
  }
  CancelToken token;
  EXPECT_NO_THROW(checkAborted(&token));
  EXPECT_NO_THROW(checkAborted(nullptr));
  token.fire();
  EXPECT_THROW(checkAborted(&token), AbortError);
}

TEST(IsDemoSession, DecidesByModeSourceOrIds) {
  auto session = [](std::optional<std::string> mode, std::optional<std::string> source,
                    std::vector<std::string> ids) {
    ResearchSession s;
    s.dataMode = mode;
    s.sourceId = source;
    for (auto& id : ids) {
      VideoRecord video;
      video.id = id;
      s.videos.push_back(video);
    }
    return s;
  };
  EXPECT_FALSE(isDemoSession(session("live", "mock", {"my1", "my10"})));
  EXPECT_TRUE(isDemoSession(session("demo", std::nullopt, {"x"})));
  EXPECT_TRUE(isDemoSession(session(std::nullopt, "mock", {})));
  EXPECT_TRUE(isDemoSession(session(std::nullopt, std::nullopt, {"my3", "SG12"})));
  EXPECT_FALSE(isDemoSession(session(std::nullopt, std::nullopt, {"my3", "sg"})));
  EXPECT_FALSE(isDemoSession(session(std::nullopt, std::nullopt, {"my3", "my3x"})));
  EXPECT_FALSE(isDemoSession(session(std::nullopt, std::nullopt, {})));
}

TEST(FormatCount, WritesCountsAsTheReportShowsThem) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0, "0"},          {9999, "9999"},       {9999.5, "1万"},      {10000, "1万"},
               {12345, "1.2万"},  {412000, "41.2万"},   {15000000, "1500万"}, {10005000, "1001万"},
               {99999, "10万"},   {1234567, "123.5万"}, {NAN, "—"},          {INFINITY, "—"}};
  for (const auto& c : cases) EXPECT_EQ(formatCount(c.value), c.text) << c.value;
  EXPECT_EQ(formatCount(Json()), "—");
  EXPECT_EQ(formatCount(Json("123")), "—");
}

TEST(PlainText, StripsMarksAndFoldsLines) {
  EXPECT_EQ(plainText("# 标题\n**粗体** and `code`\n> 引用\n\n  end  "), "标题 粗体 and code 引用 end");
  EXPECT_EQ(plainText("**跨\n行**"), "**跨 行**");
  EXPECT_EQ(plainText("a\u3000\u3000b"), "a b");
}

TEST(MakeId, HasThreePartsAndRandomTail) {
  const Regex shape("^research_[0-9a-z]+_[0-9a-z]{6}$");
  std::string a = makeId("research");
  EXPECT_TRUE(shape.matches(a)) << a;
  EXPECT_NE(a, makeId("research"));
}

TEST(Text, CountsAndCutsInUtf16Units) {
  EXPECT_EQ(utf16Length("a中🔥"), 4u);
  EXPECT_EQ(utf16Prefix("ab🔥c", 3), "ab");
  EXPECT_EQ(utf16Prefix("ab🔥c", 4), "ab🔥");
  EXPECT_EQ(trimWhite("\u3000 x y\n\t"), "x y");
  EXPECT_EQ(toLowerUnicode("Air FRYER Ä"), "air fryer ä");
  EXPECT_EQ(sanitizeUtf8("ok\xC3(\xF0\x9F\x94"), "ok\xEF\xBF\xBD(\xEF\xBF\xBD");
  EXPECT_EQ(countryLabelOf("MY"), "马来西亚");
  EXPECT_EQ(countryLabelOf("XX"), "新加坡");
  EXPECT_EQ(dataModeOf("mock"), "demo");
  EXPECT_EQ(dataModeOf("custom"), "live");
}

TEST(Json, NumbersAndPrettyFormAsJavaScriptWritesThem) {
  Json j = Json::object();
  j["a"] = jsNumber(412000.0);
  j["b"] = jsNumber(0.4);
  j["c"] = Json::array();
  j["d"] = Json::object();
  j["e"] = "中文\n\"q\"";
  EXPECT_EQ(compactJson(j), R"({"a":412000,"b":0.4,"c":[],"d":{},"e":"中文\n\"q\""})");
  EXPECT_EQ(prettyJson(j), "{\n  \"a\": 412000,\n  \"b\": 0.4,\n  \"c\": [],\n  \"d\": {},\n  \"e\": \"中文\\n\\\"q\\\"\"\n}");
  EXPECT_EQ(looseNumber(Json("  8 ")), 8);
  EXPECT_EQ(looseNumber(Json("8x")), 0);
  EXPECT_EQ(looseNumber(Json("0x10")), 16);
  EXPECT_EQ(looseNumber(Json(true)), 1);
  EXPECT_EQ(looseNumber(Json::object()), 0);
  EXPECT_EQ(looseText(Json(12.5)), "12.5");
}

TEST(CancelToken, RunsCallbacksOnceAndForgetWaitsForARunningOne) {
  CancelToken token;
  int early = 0;
  std::atomic<bool> started{false}, finished{false};
  token.onFire([&] { ++early; });
  std::uint64_t slow = token.onFire([&] {
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    finished = true;
  });
  std::thread firing([&] { token.fire(); });
  while (!started) std::this_thread::yield();
  token.forget(slow);
  EXPECT_TRUE(finished) << "forget returned while the callback still ran";
  firing.join();
  token.fire();
  EXPECT_EQ(early, 1);
  int late = 0;
  token.onFire([&] { ++late; });
  EXPECT_EQ(late, 1) << "a callback registered after firing runs at once";
  EXPECT_TRUE(token.waitFor(std::chrono::hours(1)));
}

TEST(RedactSecrets, MasksKnownValuesAndBearerTokens) {
  const std::vector<std::string> secrets = {"sk-or-v1-abcdef123456", "tikhub-secret-value", "short"};
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Invalid credentials: Bearer sk-or-v1-abcdef123456", "Invalid credentials: Bearer ***"},
      {"key sk-or-v1-abcdef123456 and tikhub-secret-value twice tikhub-secret-value",
       "key *** and *** twice ***"},
      {"authorization: bearer unknown-token-xyz\" rest", "authorization: bearer ***\" rest"},
      {"BEARER  tok1 then Bearer tok2", "BEARER  *** then Bearer ***"},
      // A value below the masking length stays; ordinary text is untouched.
      {"a short word, 运费太贵", "a short word, 运费太贵"},
      {"ends with Bearer ", "ends with Bearer "},
  };
  for (const auto& c : cases) EXPECT_EQ(redactSecrets(c.text, secrets), c.expected) << c.text;
}

TEST(RedactSecrets, AnExcerptIsMaskedBeforeItIsCutAndAnAuthorizationByBothItsParts) {
  const std::string key = "sk-or-v1-abcdef123456";
  // The cut falls inside the key: its start must not be left standing.
  const std::string body = std::string(390, '.') + key + " tail";
  EXPECT_EQ(redactedExcerpt(body, 400, {key}), std::string(390, '.') + "***" + " tail");
  EXPECT_EQ(redactedExcerpt("short " + key, 400, {key}), "short ***");
  EXPECT_EQ(utf16Length(redactedExcerpt(std::string(1000, 'x'), 400, {key})), 400u);

  EXPECT_EQ(authorizationSecrets("  Token custom-secret-987 "),
            (std::vector<std::string>{"Token custom-secret-987", "custom-secret-987"}));
  EXPECT_EQ(authorizationSecrets("rawsecretvalue"), (std::vector<std::string>{"rawsecretvalue"}));
  EXPECT_TRUE(authorizationSecrets("   ").empty());
  EXPECT_EQ(redactSecrets("echo: custom-secret-987 / Token custom-secret-987",
                          authorizationSecrets("Token custom-secret-987")),
            "echo: *** / ***");

  Json recorded = {{"terms", {{{"term", "x"}, {"error", "bad key custom-secret-987"}}}}, {"n", 3}};
  redactJsonTexts(recorded, {"custom-secret-987"});
  EXPECT_EQ(recorded, (Json{{"terms", {{{"term", "x"}, {"error", "bad key ***"}}}}, {"n", 3}}));
}

TEST(QuotedInput, QuotesAtMostEightyCharactersOfWhatWasGiven) {
  EXPECT_EQ(quotedInput("gpt"), "“gpt”");
  EXPECT_EQ(quotedInput(""), "“”");
  EXPECT_EQ(quotedInput(std::string(80, 'x')), "“" + std::string(80, 'x') + "”");
  EXPECT_EQ(quotedInput(std::string(10 << 20, 'x')), "“" + std::string(80, 'x') + "…”");
  std::string emoji;
  for (int i = 0; i < 41; ++i) emoji += "😀";  // two UTF-16 units each
  EXPECT_EQ(quotedInput(emoji), "“" + emoji.substr(0, 40 * 4) + "…”");
  EXPECT_EQ(quotedInput("a\xFF"), "“a\xEF\xBF\xBD”");
}

TEST(ParseJson, ALoneSurrogateIsReplacedAsIllFormedUtf8Is) {
  const std::pair<std::string, Json> cases[] = {
      {R"({"k":"a\ud83d"})", Json{{"k", "a\uFFFD"}}},
      {R"({"k":"\ude00b"})", Json{{"k", "\uFFFDb"}}},
      {R"({"k":"\ud83d\ude00"})", Json{{"k", "\U0001F600"}}},
      {R"({"k":"\ud83d\ud83d\ude00"})", Json{{"k", "\uFFFD\U0001F600"}}},
      // An escaped backslash before "ud83d" is no escape at all.
      {R"({"k":"\\ud83d","x":"\ud800"})", Json{{"k", "\\ud83d"}, {"x", "\uFFFD"}}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseJson(text), expected) << text;
  EXPECT_THROW(parseJson(R"({"k":"\ud83d" oops})"), Json::parse_error);
}
