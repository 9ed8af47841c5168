// The desktop window's side of the command bridge that needs no window: the
// messages the page posts, the scripts that answer it, which addresses belong
// to the private origin, and handing a link to the system browser.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/gtk/bridge_protocol.h"
#include "app/gtk/system_browser.h"
#include "app/gtk/ui_origin.h"
#include "support/fake_tool_home.h"

using namespace zindra;

namespace {

// One posted message and the call expected from it. The id is Json because the page may send a
// number or a string, and the reply must return it in the same form.
struct CallCase {
  const char* text;
  Json id;
  const char* cmd;
  Json args;
};

// The JSON between the call's opening parenthesis and its closing one, split
// at the top-level comma, so that each argument can be read back as JSON.
std::pair<Json, Json> callArguments(const std::string& script, const std::string& callee) {
  std::string prefix = callee + "(";
  // Searching backwards from position 0 can only match at the start, so this is a starts-with
  // test.
  EXPECT_EQ(script.rfind(prefix, 0), 0u) << script;
  EXPECT_EQ(script.substr(script.size() - 2), ");") << script;
  std::string inner = script.substr(prefix.size(), script.size() - prefix.size() - 2);
  // The first argument is a number or a JSON string without commas here.
  std::size_t comma = inner.find(',');
  // Only the first comma splits, so commas inside the payload do no harm, but an id or name
  // containing one would be cut in the wrong place.
  return {Json::parse(inner.substr(0, comma)), Json::parse(inner.substr(comma + 1))};
}

}  // namespace

TEST(DesktopBridgeProtocol, ReadsTheCallsThePagePosts) {
  // Missing and null args both become an empty object, while an array passes through unchanged. A
  // missing or non-string cmd becomes an empty string instead of a parse failure, because the id
  // is known and the page can still be answered.
  const CallCase cases[] = {
      {R"({"id":1,"cmd":"get_secret","args":{"key":"openrouter_key"}})", 1, "get_secret", {{"key", "openrouter_key"}}},
      {R"({"id":"a-7","cmd":"detect_clis"})", "a-7", "detect_clis", Json::object()},
      {R"({"id":2,"cmd":"load_archive","args":null})", 2, "load_archive", Json::object()},
      // Left for the dispatcher to refuse, as every transport leaves it.
      {R"({"id":3,"cmd":"save_archive","args":["x"]})", 3, "save_archive", Json::array({"x"})},
      {R"({"id":4,"args":{}})", 4, "", Json::object()},
      {R"({"id":5,"cmd":42})", 5, "", Json::object()},
  };
  for (const CallCase& c : cases) {
    std::string problem;
    std::optional<BridgeCall> call = parseBridgeCall(c.text, problem);
    // Fatal, since the checks below dereference the optional.
    ASSERT_TRUE(call.has_value()) << c.text << ": " << problem;
    EXPECT_EQ(call->id, c.id) << c.text;
    EXPECT_EQ(call->cmd, c.cmd) << c.text;
    EXPECT_EQ(call->args, c.args) << c.text;
  }
}

TEST(DesktopBridgeProtocol, MessagesThatCannotBeAnsweredAreRefusedWithAReason) {
  // None of these has an id that a reply could carry: the message is not an object, or its id is
  // missing, null, an object or an array. The reason comes back through the second argument.
  const char* texts[] = {"not json", "", "[1,2]", "\"text\"", R"({"cmd":"get_secret"})",
                         R"({"id":null,"cmd":"x"})", R"({"id":{"n":1},"cmd":"x"})", R"({"id":[1],"cmd":"x"})"};
  for (const char* text : texts) {
    std::string problem;
    EXPECT_FALSE(parseBridgeCall(text, problem).has_value()) << text;
    EXPECT_FALSE(problem.empty()) << text;
  }
}

TEST(DesktopBridgeProtocol, InvalidUtf8InAMessageIsReplacedNotFatal) {
  std::string problem;
  std::optional<BridgeCall> call = parseBridgeCall("{\"id\":1,\"cmd\":\"set_secret\",\"args\":{\"value\":\"a\xFF\"}}", problem);
  ASSERT_TRUE(call.has_value()) << problem;
  // The stray byte 0xFF becomes U+FFFD, which is EF BF BD in UTF-8; the rest of the value
  // survives.
  EXPECT_EQ(call->args["value"], "a\xEF\xBF\xBD");
}

TEST(DesktopBridgeProtocol, ScriptJsonEscapesLineAndParagraphSeparatorsOnly) {
  Json value = {{"text", "a\u2028b\u2029c 中文 \"q\" </script>"}, {"\u2028key", 1}};
  std::string script = scriptJson(value);
  EXPECT_EQ(script, R"({"text":"a\u2028b\u2029c 中文 \"q\" </script>","\u2028key":1})");
  EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos);
  // The escapes change only the spelling; reading the script back gives the same value.
  EXPECT_EQ(Json::parse(script), value);
}

TEST(DesktopBridgeProtocol, RepliesCarryTheIdAndTheEnvelopeThePageSettles) {
  struct ReplyCase {
    Json id;
    CommandOutcome outcome;
    Json envelope;
  };
  // A success carries "value" even when it is null, and a failure carries "error". The "code"
  // member appears only when the error has one, as with "aborted".
  const ReplyCase cases[] = {
      {7, Json{{"grok", false}, {"claude", true}}, {{"ok", true}, {"value", {{"grok", false}, {"claude", true}}}}},
      {8, Json(nullptr), {{"ok", true}, {"value", nullptr}}},
      {"id,with,commas", Json("答\u2028案"), {{"ok", true}, {"value", "答\u2028案"}}},
      {9, CommandError{"写入失败：Permission denied (os error 13)"},
       {{"ok", false}, {"error", "写入失败：Permission denied (os error 13)"}}},
      {10, CommandError{"研究已中止。", "aborted"}, {{"ok", false}, {"error", "研究已中止。"}, {"code", "aborted"}}},
  };
  for (const ReplyCase& c : cases) {
    std::string script = replyScript(c.id, c.outcome);
    EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos) << script;
    // The id may contain commas here, so callArguments cannot be used; the known id is made part
    // of the expected prefix instead. The remainder minus the closing ");" is the envelope.
    std::string id = scriptJson(c.id);
    std::string prefix = "window.__zindra.reply(" + id + ",";
    ASSERT_EQ(script.rfind(prefix, 0), 0u) << script;
    EXPECT_EQ(Json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 2)), c.envelope) << script;
  }
}

TEST(DesktopBridgeProtocol, EventsNameTheEventAndCarryThePayload) {
  // The separator sits in a nested message, so escaping has to reach below the top level and still
  // parse back to the same payload.
  Json payload = {{"runId", "r1"}, {"event", {{"phase", "search"}, {"message", "搜索\u2029中"}}}};
  auto [name, body] = callArguments(eventScript("progress", payload), "window.__zindra.event");
  EXPECT_EQ(name, "progress");
  EXPECT_EQ(body, payload);
}

TEST(DesktopUiOrigin, OnlyTheAppHostOfThePrivateSchemeIsTheOrigin) {
  // Scheme and host are compared without regard to case. A port or user name in front of the same
  // host disqualifies the address, and so does leaving out the two slashes, since then there is no
  // host.
  const std::pair<const char*, bool> cases[] = {
      {"zindra://app/index.html", true},
      {"zindra://app", true},
      {"zindra://app/assets/app.js?v=2#top", true},
      {"ZINDRA://APP/index.html", true},
      {"zindra://other/index.html", false},
      {"zindra://app:8080/index.html", false},
      {"zindra://user@app/index.html", false},
      {"zindra:app/index.html", false},
      {"https://app/index.html", false},
      {"file:///index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(isUiOrigin(uri), expected) << uri;
}

TEST(DesktopUiOrigin, RequestsMapToDecodedPathsWithoutQueryOrFragment) {
  // An absent path becomes "/", and percent escapes are decoded to UTF-8 after the query and
  // fragment are cut off. An encoded NUL is refused, because a decoded one would end a C string
  // early.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"zindra://app/index.html", "/index.html"},
      {"zindra://app/assets/app.js?v=2#top", "/assets/app.js"},
      {"zindra://app", "/"},
      {"zindra://app/", "/"},
      {"zindra://app/briefs/%E7%A9%BA%E6%B0%94.html", "/briefs/空气.html"},
      {"zindra://app/a%00b", std::nullopt},
      {"zindra://other/index.html", std::nullopt},
      {"https://app/index.html", std::nullopt},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(uiPathOf(uri), expected) << uri;
}

TEST(DesktopUiOrigin, OnlyHttpAndHttpsAddressesWithAHostGoToTheBrowser) {
  const std::pair<const char*, bool> cases[] = {
      {"https://tikhub.io", true},
      {"http://example.com/a?b=c#d", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"https://", false},
      {"https:///path", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"mailto:a@example.com", false},
      {"ftp://example.com/", false},
      {"zindra://app/index.html", false},
      {"https://exa mple.com/", false},
      {"https://example.com/\nline", false},
      {"example.com", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(isWebUrl(url), expected) << url;
}

// The user's default browser is a script that records its arguments; GIO
// finds it through the XDG directories of a throw-away home.
TEST(DesktopSystemBrowser, HandsTheUrlOverAsOneArgumentWithoutAShell) {
  zindra::testing::FakeToolHome home;
  std::filesystem::path data = home.home() / "share";
  std::filesystem::path config = home.home() / "config";
  std::filesystem::create_directories(data / "applications");
  std::filesystem::create_directories(config);
  home.setVariable("XDG_DATA_HOME", data.string());
  home.setVariable("XDG_CONFIG_HOME", config.string());
  // Points at a directory that is not created here, so browsers installed on the machine cannot be
  // picked.
  home.setVariable("XDG_DATA_DIRS", (home.home() / "no-system-apps").string());
  std::filesystem::path record = home.base() / "browser-args";
  std::filesystem::path browser = home.base() / "fake-browser";
  // The script writes the argument count, each argument on its own line, and the key variable or
  // "none" if it is unset. It fills a .part file and renames it at the end, so the record never
  // exists half written while the loop below polls for it.
  zindra::testing::FakeToolHome::writeScript(
      browser, "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; echo \"${ZINDRA_OPENROUTER_KEY-none}\"; } > '" +
                   record.string() + ".part'\nmv '" + record.string() + ".part' '" + record.string() + "'");
  // The stream is a temporary, so the file is closed and flushed at the end of the statement,
  // before the launch. %u in Exec is replaced by a single URL.
  std::ofstream(data / "applications" / "zindra-test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" << browser.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
  std::ofstream(config / "mimeapps.list") << "[Default Applications]\nx-scheme-handler/https=zindra-test-browser.desktop\n";

  // The browser gets none of the keys handed to this process.
  home.setVariable("ZINDRA_OPENROUTER_KEY", "sk-or-v1-never-for-the-browser");

  // Quotes, $( ), ; and | would all be taken apart by a shell.
  std::string url = "https://example.com/search?q=$(id);x='1'&y=\"2\"|z";
  openInSystemBrowser(url);

  // The browser runs as a separate process, so the test waits for its record. After 20 seconds it
  // goes on regardless; the missing file then reads as empty and the comparison fails instead of
  // hanging.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(record);
  std::stringstream seen;
  seen << in.rdbuf();
  // One argument, the URL unchanged, and no key in the browser's environment.
  EXPECT_EQ(seen.str(), "1\n" + url + "\nnone\n");
}

TEST(DesktopSystemBrowser, RefusesAnythingButWebAddressesBeforeLaunching) {
  // Local files, scripts, the private origin and plain text all get the same message, so the page
  // has one text to show.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "zindra://app/index.html", "not a url"}) {
    try {
      openInSystemBrowser(url);
      ADD_FAILURE() << url << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "只能在浏览器里打开 http 或 https 链接。") << url;
    }
  }
}
