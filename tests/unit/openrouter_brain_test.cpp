// The OpenRouter brain against a fake gateway on loopback that records what
// it receives, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "brains/openrouter_brain.h"
#include "core/errors.h"
#include "host/curl_http_client.h"
#include "support/raw_http_server.h"
#include "support/temp_home.h"

using namespace zindra;
using zindra::testing::RawHttpServer;

namespace {

// Content-Length is counted in bytes with body.size(), which holds for UTF-8 bodies too: the two
// characters of 答案 count as six.
std::string answer(int status, const std::string& body, const std::string& type = "application/json") {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A fake gateway that the brain is pointed at for the gateway's lifetime.
struct Gateway {
  explicit Gateway(std::string response, bool hold = false)
      : server(std::move(response), hold), base("ZINDRA_OPENROUTER_BASE", server.url("")) {}
  // The server must stay declared before base: members are initialised in declaration order, and
  // base's value comes from server.url(""). Destruction runs the other way, so the environment
  // override ends before the server does.
  RawHttpServer server;
  zindra::testing::ScopedEnv base;
};

// The code, and the detail or "(none)", of the failure of one call.
std::pair<std::string, std::string> failureOf(OpenRouterBrain& brain) {
  // Only ZindraError is turned into a pair; anything else thrown goes on to the test framework. A
  // call that succeeds gives "(no error)", which equals none of the expected codes.
  try {
    brain.complete("sys", "usr", nullptr);
  } catch (const ZindraError& e) {
    return {e.code(), e.causeDetail().value_or("(none)")};
  }
  return {"(no error)", ""};
}

}  // namespace

TEST(OpenRouterBrain, SendsOneCompactRequestAndReturnsTheContentUntrimmed) {
  Gateway gateway(answer(200, R"({"choices":[{"message":{"role":"assistant","content":"  答案\n"}}]})"));
  CurlHttpClient http;
  // A model name of nothing but blanks selects the default model, which the next line and the
  // expected request body both spell out.
  OpenRouterBrain brain("sk-test", "   ", http);
  EXPECT_EQ(brain.model(), "~openai/gpt-mini-latest");
  EXPECT_EQ(brain.complete("系统", "用户 \"q\"", nullptr), "  答案\n");

  auto requests = gateway.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& r = requests[0];
  // rfind with position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(r.rfind("POST /api/v1/chat/completions HTTP/1.1\r\n", 0), 0u) << r;
  std::size_t auth = r.find("Authorization: Bearer sk-test\r\n");
  std::size_t type = r.find("Content-Type: application/json\r\n");
  std::size_t referer = r.find("HTTP-Referer: https://zindra.app\r\n");
  std::size_t title = r.find("X-Title: Zindra\r\n");
  // Checking title alone is enough. npos is the largest size_t, so if one of the other three
  // headers is missing, the "less than" with that header on its left is false and the order check
  // below fails.
  ASSERT_NE(title, std::string::npos) << r;
  EXPECT_TRUE(auth < type && type < referer && referer < title) << r;
  std::string body = r.substr(r.find("\r\n\r\n") + 4);
  // The whole text is compared, so member order, the lack of white space and the unescaped Chinese
  // characters are all fixed here.
  EXPECT_EQ(body, R"({"model":"~openai/gpt-mini-latest","temperature":0.4,"messages":[{"role":"system","content":"系统"},)"
                  R"({"role":"user","content":"用户 \"q\""}]})");
}

TEST(OpenRouterBrain, BadAnswersFailWithTheirCodesAndDetails) {
  // The body is 21 + 500 + 3 = 524 bytes. The expected detail is its first 400 as received: the 21
  // opening bytes and 379 of the x's, not the message taken out of the JSON.
  std::string longError = R"({"error":{"message":")" + std::string(500, 'x') + R"("}})";
  // A 200 answer can still fail: unparsable text gives brain_parse with the start of the body,
  // while parsable JSON without usable content gives brain_empty, with the gateway's own error
  // message as detail if there is one.
  struct Case {
    std::string response;
    std::string code;
    std::string detail;
  } cases[] = {
      {answer(401, longError), "brain_http", longError.substr(0, 400)},
      {answer(200, "<html><body>gateway</body></html>", "text/html"), "brain_parse", "<html><body>gateway</body></html>"},
      {answer(200, R"({"choices":[]})"), "brain_empty", "(none)"},
      {answer(200, R"({"error":{"message":"No endpoints found","code":404}})"), "brain_empty", "No endpoints found"},
      {answer(200, R"({"choices":[{"message":{"content":""}}]})"), "brain_empty", "(none)"},
      {answer(200, R"({"choices":[{"message":{"content":42}}]})"), "brain_empty", "(none)"},
      {answer(200, "[" + std::string(100000, '[')), "brain_parse", "[" + std::string(399, '[')},
  };
  for (const auto& c : cases) {
    Gateway gateway(c.response);
    CurlHttpClient http;
    OpenRouterBrain brain("sk-test", "openai/gpt-4o", http);
    // The printed response is cut because the last case is over 100,000 bytes long.
    EXPECT_EQ(failureOf(brain), std::make_pair(c.code, c.detail)) << c.response.substr(0, 80);
  }
}

TEST(OpenRouterBrain, BlankKeySendsNothing) {
  Gateway gateway(answer(200, R"({"choices":[{"message":{"content":"x"}}]})"));
  CurlHttpClient http;
  OpenRouterBrain brain(" \t ", "m", http);
  try {
    brain.complete("s", "u", nullptr);
    FAIL();
  } catch (const ZindraError& e) {
    EXPECT_EQ(e.code(), "brain_missing");
    EXPECT_EQ(e.message(), "还没有配置脑子：请粘贴 OpenRouter API Key。");
  }
  // The gateway had a good answer ready, so an empty list shows that the key is checked before
  // anything is sent.
  EXPECT_TRUE(gateway.server.requests().empty());
}

TEST(OpenRouterBrain, StopDuringTheCallAbortsIt) {
  Gateway silent("", /*hold=*/true);
  CurlHttpClient http;
  OpenRouterBrain brain("sk-test", "m", http);
  CancelToken stop;
  // Firing only once the gateway has recorded the request makes the stop land during the call, not
  // before it starts.
  std::thread stopper([&] {
    while (silent.server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.fire();
  });
  EXPECT_THROW(brain.complete("s", "u", &stop), AbortError);
  // The thread uses stop and silent by reference, so it must end before they are destroyed;
  // destroying an unjoined std::thread would also end the program. EXPECT_THROW does not leave the
  // test on failure, so this line is still reached.
  stopper.join();
}
