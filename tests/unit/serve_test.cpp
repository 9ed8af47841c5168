// Black-box runs of `zindra serve`: a real process on a real loopback port,
// reached with an HTTP client as a browser (or a hostile page) would.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "app/content_policy.h"
#include "app/ui_assets.h"
#include "core/json.h"
#include "support/run_binary.h"
#include "support/serve_process.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

namespace zindra::testing {
namespace {

// A private home and no reachable credential store, so nothing the server
// does touches the developer's own data or keyring.
struct IsolatedUser {
  // Built before and destroyed after everything that uses it: as a base class of the fixtures it
  // exists before their members start a server, and as the first local of a test it goes last.
  TempHome home;
  // The socket path does not exist, so a connection to the session bus fails. The variable has to
  // be set before a server starts, as a child process takes its environment at that moment.
  ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-zindra-bus"};
};

// Every test gets its own server. Base classes are constructed before members and destroyed after
// them, so server_ starts inside the private environment and is gone before that environment is
// restored.
class Serve : public ::testing::Test, protected IsolatedUser {
 protected:
  // A new client for each call, so no connection or setting carries over between requests. The
  // long read timeout is for commands such as run_research, whose answer comes only with the
  // finished report.
  httplib::Client client() {
    httplib::Client http("127.0.0.1", server_.port());
    http.set_read_timeout(std::chrono::minutes(2));
    return http;
  }
  std::string tokenCookie() const {
    return "zindra_token_" + std::to_string(server_.port()) + "=" + server_.token();
  }
  // Works on its own copy of the headers. Headers is a multimap, so emplace adds to what is there;
  // a caller that passes a Cookie of its own ends up sending two.
  httplib::Headers withCookie(httplib::Headers headers = {}) const {
    headers.emplace("Cookie", tokenCookie());
    return headers;
  }
  // A command as the UI sends it, from a browser that takes compressed
  // answers; answers the parsed envelope.
  Json command(const std::string& name, const std::string& body) {
    auto answer = client().Post(("/api/cmd/" + name).c_str(), withCookie({{"Accept-Encoding", "gzip, deflate, br"}}),
                                body, "application/json");
    // An ASSERT cannot be used here, since it returns without a value and this method has to
    // return a Json. The failure is recorded and the caller goes on with a null one.
    if (!answer) {
      ADD_FAILURE() << "no answer to " << name;
      return Json();
    }
    // A command that fails also answers 200, with ok set to false in the envelope. Other statuses
    // are for requests refused before any command runs, which is why those tests do not go through
    // this method.
    EXPECT_EQ(answer->status, 200) << answer->body;
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json; charset=utf-8");
    // Compressing on loopback only costs time, and a lot of it for a long history.
    EXPECT_EQ(answer->get_header_value("Content-Encoding"), "") << name;
    return parseJson(answer->body);
  }

  ServeProcess server_;
};

TEST_F(Serve, PrintsOnlyTheAddressWithAFreshLongToken) {
  // regex_match has to cover the whole string, so exactly 64 lowercase hex digits pass, which is
  // room for 256 bits.
  EXPECT_TRUE(std::regex_match(server_.token(), std::regex("[0-9a-f]{64}"))) << server_.token();
  // Runs at the same time as server_, so the two need different ports as well as different tokens.
  ServeProcess second;
  EXPECT_NE(second.token(), server_.token());
  EXPECT_NE(second.port(), server_.port());

  ServeEnd end = server_.stop();
  EXPECT_EQ(end.exitCode, 0) << end.errors;
  EXPECT_EQ(end.output, "") << "stdout carries the address line and nothing else";
  // Checked on stderr because logs are often collected from there, and the token alone is enough
  // to get in.
  EXPECT_EQ(end.errors.find(server_.token()), std::string::npos) << "the token goes to stdout only";
}

// Follows a browser's path in order: the address with the token, the cookie it sets, the page's
// files, a deep link and then a command. The client keeps no cookies by itself, so each request
// carries just what is written here.
TEST_F(Serve, ThePageLoadsWithTheTokenAndEverythingElseWorksWithTheCookieAlone) {
  auto page = client().Get(("/?token=" + server_.token()).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // The expected body comes from the assets built into the test, so a rebuilt page needs no change
  // here.
  EXPECT_EQ(page->body, uiAssetBytes(resolveUiAsset("/index.html")));
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), contentSecurityPolicy);
  EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  std::string cookie = page->get_header_value("Set-Cookie");
  // rfind from position 0 is a starts-with test. The semicolon is part of the prefix, so a value
  // that merely begins with the token does not pass.
  EXPECT_EQ(cookie.rfind(tokenCookie() + ";", 0), 0u) << cookie;
  for (const char* attribute : {"; HttpOnly", "; SameSite=Strict", "; Path=/"}) {
    EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute << " missing from " << cookie;
  }

  // Every file the page loads, by the cookie only.
  std::regex reference(R"re((?:src|href)="(/assets/[^"]+)")re");
  int loaded = 0;
  // Group 1 is the path without its quotes. The iterator points into page->body, so page has to
  // stay alive and unchanged through the loop.
  for (auto it = std::sregex_iterator(page->body.begin(), page->body.end(), reference); it != std::sregex_iterator();
       ++it, ++loaded) {
    std::string path = (*it)[1].str();
    const UiAsset& asset = resolveUiAsset(path);
    // A browser that takes Brotli gets the bytes the binary carries, one
    // that does not gets them plain; neither is compressed on the way.
    for (const char* encodings : {"gzip, deflate, br", "gzip, deflate"}) {
      httplib::Client http = client();
      // Without this the client would unpack the body itself, and the comparison with the stored
      // Brotli bytes would not see what was really sent.
      http.set_decompress(false);
      auto file = http.Get(path.c_str(), withCookie({{"Accept-Encoding", encodings}}));
      ASSERT_TRUE(file) << path;
      EXPECT_EQ(file->status, 200) << path;
      // Only the first of the two lists contains "br", so each file is fetched once in each form.
      const bool brotli = std::string_view(encodings).find("br") != std::string_view::npos;
      EXPECT_EQ(file->body, brotli ? std::string(asset.brotli) : uiAssetBytes(asset)) << path << " for " << encodings;
      EXPECT_EQ(file->get_header_value("Content-Encoding"), brotli ? "br" : "") << path << " for " << encodings;
      // Expected on the plain answer too: a cache must know that either form depends on
      // Accept-Encoding, or it could hand Brotli to a client that cannot read it.
      EXPECT_EQ(file->get_header_value("Vary"), "Accept-Encoding") << path;
      EXPECT_EQ(file->get_header_value("Content-Type"), asset.contentType) << path;
      EXPECT_EQ(file->get_header_value("X-Content-Type-Options"), "nosniff") << path;
    }
  }
  // Guards the loop above: if the pattern stopped matching the page, no file would be checked and
  // the test would still pass.
  EXPECT_GE(loaded, 2);

  // A path that belongs to the page's own navigation gets the page itself, so reloading or
  // bookmarking it works once the cookie is set.
  auto deepLink = client().Get("/research/42", withCookie());
  ASSERT_TRUE(deepLink);
  EXPECT_EQ(deepLink->status, 200);
  EXPECT_EQ(deepLink->body, page->body);
  EXPECT_FALSE(deepLink->has_header("Set-Cookie")) << "only the address with the token sets the cookie";

  // An empty body is accepted for a command without arguments.
  EXPECT_EQ(command("ui_ready", ""), (Json{{"ok", true}, {"value", nullptr}}));
}

TEST_F(Serve, RequestsWithoutTheTokenFromElsewhereOrNotJsonAreRefused) {
  std::string port = std::to_string(server_.port());
  std::string token = server_.token();
  std::string wrongToken = token;
  // Changes one digit and keeps the length, so the refusal depends on comparing the token to its
  // very end: "…a0" becomes "…a1", and "…a7" becomes "…a0".
  wrongToken.back() = wrongToken.back() == '0' ? '1' : '0';
  std::string withToken = "/?token=" + token;
  struct Case {
    std::string name;
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string contentType;
    int status;
  };
  // Each case is wrong in one respect. The Host and Origin cases carry the right token and the
  // content-type cases the right cookie, so the status can come only from the header under test.
  // The 200 rows show that the checks do not refuse a proper request.
  const std::vector<Case> cases = {
      {"no token", "GET", "/", {}, "", 403},
      {"no token for the events", "GET", "/api/events", {}, "", 403},
      {"no token for a command", "POST", "/api/cmd/ui_ready", {}, "application/json", 403},
      {"a wrong token", "GET", "/?token=" + wrongToken, {}, "", 403},
      {"a token cut short", "GET", "/?token=" + token.substr(0, 32), {}, "", 403},
      {"a wrong token in the cookie", "GET", "/", {{"Cookie", "zindra_token_" + port + "=" + wrongToken}}, "", 403},
      {"the token under another port's cookie", "GET", "/", {{"Cookie", "zindra_token_1=" + token}}, "", 403},
      {"the cookie among others", "GET", "/", {{"Cookie", "a=b; " + tokenCookie() + "; c=d"}}, "", 200},
      {"a foreign host name", "GET", withToken, {{"Host", "evil.example:" + port}}, "", 403},
      {"the loopback address without the port", "GET", withToken, {{"Host", "127.0.0.1"}}, "", 403},
      {"another port", "GET", withToken, {{"Host", "127.0.0.1:1"}}, "", 403},
      {"the name localhost", "GET", withToken, {{"Host", "localhost:" + port}}, "", 200},
      {"a cross-site origin", "GET", withToken, {{"Origin", "http://evil.example"}}, "", 403},
      {"an opaque origin", "GET", withToken, {{"Origin", "null"}}, "", 403},
      {"the server's own origin", "GET", withToken, {{"Origin", "http://127.0.0.1:" + port}}, "", 200},
      {"a cross-site command", "POST", "/api/cmd/ui_ready", withCookie({{"Origin", "http://evil.example"}}),
       "application/json", 403},
      {"a form post", "POST", "/api/cmd/ui_ready", withCookie(), "application/x-www-form-urlencoded", 415},
      {"a plain-text post", "POST", "/api/cmd/ui_ready", withCookie(), "text/plain", 415},
      {"JSON with a charset", "POST", "/api/cmd/ui_ready", withCookie(), "application/json; charset=utf-8", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The "{}" body and the content type are used for POST only; GET rows leave the type empty. A
    // Host among the headers replaces the one the client would otherwise add.
    auto answer = c.method == "GET" ? client().Get(c.path.c_str(), c.headers)
                                    : client().Post(c.path.c_str(), c.headers, "{}", c.contentType.c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status) << answer->body;
    // A refusal must not hand out the cookie either, or the next request would get through with
    // it.
    if (c.status != 200) {
      EXPECT_FALSE(answer->has_header("Set-Cookie"));
      EXPECT_EQ(answer->body.find("<html"), std::string::npos) << "a refusal must not carry the page";
    }
  }
}

TEST_F(Serve, CommandsAnswerInTheEnvelopeAndOnlyThePagesAreOffered) {
  // The value is a string that holds JSON text, not an array: an empty archive is "[]" in quotes.
  EXPECT_EQ(command("load_archive", "{}"), (Json{{"ok", true}, {"value", "[]"}}));
  struct Case {
    std::string name;
    std::string body;
    std::string errorPart;
  };
  // Covers three stages in turn: names that are not offered, including one that differs only in
  // case, then bodies that are not a JSON object, then an object that lacks a required field,
  // where the error has to name that field.
  const std::vector<Case> cases = {
      {"write_file", R"({"path":"/tmp/x.md","contents":"x"})", "没有这个命令：“write_file”。"},
      {"save_markdown", R"({"name":"x.md","contents":"x"})", "没有这个命令：“save_markdown”。"},
      // The page's CLI check is probe_cli; a raw run and the relay are for scripts.
      {"run_cli_brain", R"({"input":{"kind":"claude","args":[],"files":[]}})", "没有这个命令：“run_cli_brain”。"},
      {"http_fetch", R"({"url":"http://127.0.0.1:9/","method":"GET","headers":[]})", "没有这个命令：“http_fetch”。"},
      {"Load_Archive", "{}", "没有这个命令：“Load_Archive”。"},
      {"load_archive", "not json", "命令 load_archive 的参数不是有效的 JSON。"},
      {"load_archive", "[1, 2]", "命令 load_archive 的参数应是一个 JSON 对象。"},
      {"run_research", R"({"keyword":"x"})", "runId"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.body);
    Json answer = command(c.name, c.body);
    EXPECT_EQ(answer["ok"], false);
    // A missing error reads as an empty string, in which no errorPart is found, so the check fails
    // instead of throwing.
    EXPECT_NE(answer.value("error", "").find(c.errorPart), std::string::npos) << answer;
  }
}

// A form tells a refused input from a failed network by the code.
TEST_F(Serve, FailuresCarryTheirCodeInTheEnvelope) {
  struct Case {
    std::string name;
    std::string body;
    Json envelope;
  };
  // The run_research row has the runId that the previous test leaves out, so it gets as far as the
  // country check.
  const std::vector<Case> cases = {
      {"run_research", R"({"runId":"r","keyword":"x","country":"TH"})",
       {{"ok", false}, {"error", "国家只能是 MY（马来西亚）或 SG（新加坡），收到的是“TH”。"}, {"code", "bad_country"}}},
      {"expand_word_pack", R"({"keyword":"x","country":"MY","brain":{"kind":"cli"}})",
       {{"ok", false}, {"error", "还没有选择本机 CLI。"}, {"code", "brain_missing"}}},
      {"load_archive", "[1, 2]",
       {{"ok", false}, {"error", "命令 load_archive 的参数应是一个 JSON 对象。"}, {"code", "bad_arguments"}}},
      {"Load_Archive", "{}", {{"ok", false}, {"error", "没有这个命令：“Load_Archive”。"}, {"code", "unknown_command"}}},
  };
  // Compares the whole envelope, so an additional member or a changed wording fails as well as a
  // wrong code.
  for (const Case& c : cases) EXPECT_EQ(command(c.name, c.body), c.envelope) << c.name << " " << c.body;
}

// An event stream read on a thread of its own, as the page's EventSource.
class EventStreamReader {
 public:
  // The thread starts in the constructor's body, when all members it uses exist. The cookie is
  // captured by copy, as the argument may be a temporary that is gone before the thread runs.
  EventStreamReader(int port, const std::string& cookie) : http_("127.0.0.1", port) {
    http_.set_read_timeout(std::chrono::minutes(5));
    thread_ = std::thread([this, cookie] {
      // Blocks until the stream ends. A chunk may stop in the middle of a frame, so the pieces are
      // only joined here and parsed after the end; returning true keeps the stream going.
      auto answer = http_.Get("/api/events", {{"Cookie", cookie}}, [this](const char* data, std::size_t size) {
        std::lock_guard lock(mutex_);
        text_.append(data, size);
        grew_.notify_all();
        return true;
      });
      // Reached when the server closes the stream, refuses it or cannot be reached. ended_ is set
      // in each case, so a waiting test wakes up; status -1 stands for no answer at all.
      std::lock_guard lock(mutex_);
      status_ = answer ? answer->status : -1;
      contentType_ = answer ? answer->get_header_value("Content-Type") : "";
      ended_ = true;
      grew_.notify_all();
    });
  }
  // A test that failed early leaves the stream open: cut it.
  ~EventStreamReader() {
    // After finish() the thread is already joined and nothing is left to do. Otherwise stop()
    // makes the blocked Get return so that join can finish; destroying a joinable std::thread
    // would terminate the test program.
    if (!thread_.joinable()) return;
    http_.stop();
    thread_.join();
  }

  // The server sends a comment as soon as the stream is open.
  bool waitUntilOpen() {
    std::unique_lock lock(mutex_);
    // Also wakes when the stream ends without the comment, so a refused request gives false rather
    // than a hang.
    grew_.wait(lock, [&] { return ended_ || text_.find(": connected\n\n") != std::string::npos; });
    return !ended_;
  }
  // Once the server has ended the stream.
  std::string finish(int& status, std::string& contentType) {
    // Waits for the reader, so the server must be stopped first, and it can be called only once
    // because a second join throws. After the join no other thread touches the members, hence no
    // lock.
    thread_.join();
    status = status_;
    contentType = contentType_;
    return text_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable grew_;
  std::string text_;
  std::string contentType_;
  int status_ = 0;
  bool ended_ = false;
  httplib::Client http_;
  std::thread thread_;
};

TEST_F(Serve, ADemoRunStreamsItsTaggedProgressToEveryOpenStream) {
  // Both streams have to be open before the run starts, so that each can receive its events from
  // the first one on.
  EventStreamReader first(server_.port(), tokenCookie());
  EventStreamReader second(server_.port(), tokenCookie());
  ASSERT_TRUE(first.waitUntilOpen());
  ASSERT_TRUE(second.waitUntilOpen());

  // Returns when the run is over, so its progress has been produced by the time the server is
  // stopped below.
  Json run = command("run_research", R"({"runId":"run-serve-1","keyword":"空气炸锅","country":"MY",
                                         "brain":{"kind":"demo"},"source":{"kind":"mock"}})");
  EXPECT_EQ(run["ok"], true) << run;
  EXPECT_EQ(run["value"]["keyword"], "空气炸锅");
  EXPECT_FALSE(run["value"]["report"]["verdict"].get<std::string>().empty());

  // Stopping ends the open streams; it must not wait for their readers.
  ServeEnd end = server_.stop();
  EXPECT_EQ(end.exitCode, 0) << end.errors;

  for (EventStreamReader* reader : {&first, &second}) {
    int status = 0;
    std::string contentType;
    std::string text = reader->finish(status, contentType);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(contentType, "text/event-stream");
    // One frame is an event line, one data line and a blank line. Comments such as ": connected"
    // do not match and are skipped by the search.
    std::regex frame("event: ([a-z_]+)\ndata: ([^\n]*)\n\n");
    int progress = 0;
    int estimates = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), frame); it != std::sregex_iterator(); ++it) {
      Json payload = parseJson((*it)[2].str());
      EXPECT_EQ(payload["runId"], "run-serve-1");
      if ((*it)[1].str() == "estimate") {
        ++estimates;  // narrowed once the search has found its videos
        EXPECT_TRUE(payload["summary"].is_string()) << payload;
        continue;
      }
      EXPECT_EQ((*it)[1].str(), "progress");
      EXPECT_TRUE(payload["event"]["phase"].is_string()) << payload;
      EXPECT_TRUE(payload["event"]["message"].is_string()) << payload;
      ++progress;
    }
    EXPECT_GE(progress, 3) << text;
    // Exactly one for each reader: a second would mean the event was sent twice to the same
    // stream.
    EXPECT_EQ(estimates, 1) << text;
  }
}

TEST(ServeStop, BothStopSignalsEndTheServerCleanlyWithAStreamOpen) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    IsolatedUser user;
    ServeProcess server;
    // Declared after the server, so it is destroyed first: if the assertion below fails, the
    // reader is cut off before the server goes away.
    EventStreamReader stream(server.port(), "zindra_token_" + std::to_string(server.port()) + "=" + server.token());
    ASSERT_TRUE(stream.waitUntilOpen());
    ServeEnd end = server.stop(signal);
    EXPECT_EQ(end.exitCode, 0) << end.errors;
  }
}

TEST(ServePort, APortInUseIsAnErrorWithoutAnAddress) {
  IsolatedUser user;
  ServeProcess first;
  // Asks for the port that first is still holding. runZindra returns when the process has ended,
  // so a second server that started after all would not get this far.
  BinaryResult second = runZindra({"serve", "--port", std::to_string(first.port()), "--no-open"});
  EXPECT_EQ(second.exitCode, 1);
  // A script that reads the address from stdout must not receive one that leads to no server.
  EXPECT_EQ(second.out, "");
  EXPECT_NE(second.err.find(std::to_string(first.port())), std::string::npos) << second.err;
  // The first server still answers.
  auto page = httplib::Client("127.0.0.1", first.port()).Get(("/?token=" + first.token()).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
}

// A stand-in for xdg-open in a directory put first on PATH.
class ServeOpensTheBrowser : public ::testing::Test, protected IsolatedUser {
 protected:
  ServeOpensTheBrowser() : bin_(home.dir() / "bin"), record_(home.dir() / "opened.txt") {
    fs::create_directories(bin_);
  }

  // Records its arguments, and the page it was given with its mode, as it
  // found them, and which of the key variables it was handed.
  void fakeXdgOpen(int exitCode) {
    // The record holds the argument count, the arguments, the file mode and the three variables;
    // ${X-none} prints none only if X is unset, not if it is empty. It is written as .part and
    // renamed last, so a record that exists is complete and its .page copy is there too.
    fs::path script = bin_ / "xdg-open";
    std::string record = record_.string();
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$#\" \"$@\" > '" << record << ".part'\n"
                          << "stat -c %a \"$1\" >> '" << record << ".part'\n"
                          << "echo \"${ZINDRA_OPENROUTER_KEY-none} ${ZINDRA_TIKHUB_KEY-none} ${ZINDRA_MCP_AUTH-none}\" >> '"
                          << record << ".part'\n"
                          << "cat \"$1\" > '" << record << ".page'\n"
                          << "mv '" << record << ".part' '" << record << "'\n"
                          << "exit " << exitCode << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  std::string waitForRecord() {
    // Waits up to 3000 times 10 ms, about 30 seconds. If no record appears the text is empty and
    // the caller's comparison fails.
    for (int i = 0; i < 3000 && !fs::exists(record_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fileText(record_);
  }
  static std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path bin_;
  fs::path record_;
};

// Every user of the machine can read any process's command line, so the
// token must be on none: the opener gets an owner-only page that leads on.
TEST_F(ServeOpensTheBrowser, ThroughAnOwnerOnlyPageSoThatNoCommandLineCarriesTheToken) {
  fakeXdgOpen(0);
  // The fake comes first on the path; /usr/bin and /bin are still needed for the stat, cat and mv
  // it calls.
  ScopedEnv path("PATH", bin_.string() + ":/usr/bin:/bin");
  // The keys handed to the server for scripts never reach the browser.
  ScopedEnv openRouterKey("ZINDRA_OPENROUTER_KEY", "sk-or-v1-for-the-server-only");
  ScopedEnv mcpAuth("ZINDRA_MCP_AUTH", "Bearer for-the-server-only");
  ScopedEnv tikhubKey("ZINDRA_TIKHUB_KEY", "tikhub-for-the-server-only");
  // Without arguments the server opens the browser. It starts after the variables above are set,
  // so it does have the keys that must not be passed on.
  ServeProcess server(std::vector<std::string>{});
  const fs::path page = home.dataDir() / ("serve-" + std::to_string(server.port()) + ".html");
  // One argument, the path of the page; mode 600, which only the owner can read; and none of the
  // three keys set.
  EXPECT_EQ(waitForRecord(), "1\n" + page.string() + "\n600\nnone none none\n");
  std::string html = fileText(record_.string() + ".page");
  EXPECT_NE(html.find("<meta http-equiv=\"refresh\" content=\"0; url=" + server.addressLine() + "\">"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<a href=\"" + server.addressLine() + "\">"), std::string::npos) << html;
  EXPECT_EQ(html.find("<script"), std::string::npos) << html;

  // Looks at every process while the server is still running. Entries that are not processes have
  // no cmdline file and read as empty.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string commandLine(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(commandLine.find(server.token()), std::string::npos) << entry.path();
  }
  // The address printed stays the way in.
  auto answer = httplib::Client("127.0.0.1", server.port()).Get(("/?token=" + server.token()).c_str());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);

  ServeEnd end = server.stop();
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(end.errors.find("浏览器"), std::string::npos) << end.errors;
  // The page contains the token, so it must not outlive the server.
  EXPECT_FALSE(fs::exists(page));
}

TEST_F(ServeOpensTheBrowser, AFailureToOpenIsAWarningAndTheServerGoesOn) {
  struct Case {
    const char* name;
    bool installed;
    std::string path;
  };
  // The second path leaves out /usr/bin and /bin, so an xdg-open installed on the machine is not
  // found there.
  const Case cases[] = {
      {"xdg-open fails", true, bin_.string() + ":/usr/bin:/bin"},
      {"no xdg-open at all", false, bin_.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the script of the previous round, which would otherwise still be found in the second
    // case.
    fs::remove_all(bin_);
    fs::create_directories(bin_);
    if (c.installed) fakeXdgOpen(3);
    ScopedEnv path("PATH", c.path);
    ServeProcess server(std::vector<std::string>{});
    EXPECT_TRUE(server.waitForErrors("请手动在浏览器里打开上面的地址。"));
    auto page = httplib::Client("127.0.0.1", server.port()).Get(("/?token=" + server.token()).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(server.stop().exitCode, 0);
  }
}

}  // namespace
}  // namespace zindra::testing
