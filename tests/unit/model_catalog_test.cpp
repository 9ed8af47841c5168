// The OpenRouter model catalogue: reading listing items, trimming, picking,
// grouping and pricing; fetching against fake gateways on loopback; and
// `zindra models` run as a user would.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "brains/model_catalog.h"
#include "core/errors.h"
#include "core/text.h"
#include "host/curl_http_client.h"
#include "support/raw_http_server.h"
#include "support/run_binary.h"
#include "support/temp_home.h"

using namespace zindra;
using zindra::testing::RawHttpServer;
using zindra::testing::ScopedEnv;

namespace {

using namespace std::chrono;

// 2025-06-01T00:00:00Z.
const system_clock::time_point now = sys_days{year{2025} / June / 1};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A listing item that passes every filter; cases patch it.
Json chatItem(const std::string& id = "openai/gpt-4o") {
  Json item = {{"id", id}};
  item.update(Json::parse(R"({"name":"GPT-4o","context_length":128000,
    "architecture":{"input_modalities":["text","image"],"output_modalities":["text"]},
    "pricing":{"prompt":"0.0000025","completion":"0.00001"}})"));
  return item;
}

Json patched(const std::string& patch, const std::string& id = "openai/gpt-4o") {
  Json item = chatItem(id);
  // A merge patch changes only the members it names and goes into nested objects, so patching
  // output_modalities leaves input_modalities alone. A null removes the member, which is how the
  // "missing" cases are made; a list is replaced as a whole.
  item.merge_patch(Json::parse(patch));
  return item;
}

// The completion price defaults to a non-zero value, so an entry stays paid even if its prompt
// price is 0. An empty name becomes the id.
ModelEntry paid(const std::string& id, double prompt, double completion = 0.000001, std::string name = "") {
  return makeModelEntry(id, name.empty() ? id : name, prompt, completion, 128000);
}

// Free by its two zero prices, so the id needs no ":free" ending.
ModelEntry freeModel(const std::string& id) { return makeModelEntry(id, id, 0, 0, 128000); }

std::vector<std::string> idsOf(const std::vector<ModelEntry>& entries) {
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e.id);
  return ids;
}

std::vector<std::string> labelsOf(const std::vector<ModelGroup>& groups) {
  std::vector<std::string> labels;
  for (const auto& g : groups) labels.push_back(g.label);
  return labels;
}

std::string listingBody(const std::vector<Json>& items) {
  Json data = Json::array();
  for (const auto& item : items) data.push_back(item);
  return compactJson(Json{{"data", data}});
}

// Builds the raw response by hand. size() counts bytes, as Content-Length requires, so bodies with
// Chinese text stay correct.
std::string answer(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A gateway that gives every request the same answer, recording requests byte for byte.
struct FixedGateway {
  // `base` is initialized from the address of `server`, and members are built in the order they
  // are declared, so `server` must stay first. While this object lives, the variable directs
  // catalogue fetches to it.
  explicit FixedGateway(std::string response)
      : server(std::move(response)), base("ZINDRA_OPENROUTER_BASE", server.url("")) {}
  RawHttpServer server;
  ScopedEnv base;
};

// A gateway with one answer per listing: the user's and the public one.
class RoutedGateway {
 public:
  struct Answer {
    int status;
    std::string body;
  };
  // The routes are in place before the thread starts to listen, and the port is bound first, so
  // base() is valid as soon as the constructor returns. The wait for is_running keeps a test from
  // calling before the server accepts.
  RoutedGateway(Answer userList, Answer publicList) {
    route("/api/v1/models/user", std::move(userList));
    route("/api/v1/models", std::move(publicList));
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // stop() makes the listening call return, and only then can join() finish. Without the join,
  // destroying a running std::thread would end the whole program.
  ~RoutedGateway() {
    server_.stop();
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // "{target} {Authorization}" of each request, in arrival order.
  std::vector<std::string> seen() const {
    // Returns a copy made under the lock, because handlers may still add to the list on the
    // server's threads.
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void route(const std::string& path, Answer answer) {
    // The answer is captured by value, since the parameter is gone by the time a request arrives.
    // The target is recorded with its query, so tests can compare the whole of it.
    server_.Get(path, [this, answer](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        seen_.push_back(request.target + " " + request.get_header_value("Authorization"));
      }
      response.status = answer.status;
      response.set_content(answer.body, "application/json");
    });
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> seen_;
};

// Compared as whole text, so a changed or reordered query parameter fails the fetch tests.
constexpr const char* userTarget = "/api/v1/models/user?output_modalities=text&sort=most-popular";
constexpr const char* publicTarget = "/api/v1/models?output_modalities=text&sort=most-popular";

struct Failure {
  std::string code;
  std::string detail;  // "(none)" when absent
  bool operator==(const Failure&) const = default;
};
// Lets the test framework print both parts of a failed comparison instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Failure& f) { return out << f.code << " / " << f.detail; }

// Runs a fetch that is expected to fail and reduces the error to comparable texts. An error
// without a detail gives "(none)", which differs from an empty detail, and a fetch that succeeds
// gives "(no error)", so it cannot pass for a failure.
Failure failureOf(const std::string& key = "sk-test") {
  CurlHttpClient http;
  try {
    fetchModelCatalog(key, http, "", nullptr);
  } catch (const ZindraError& e) {
    return {e.code(), e.causeDetail().value_or("(none)")};
  }
  return {"(no error)", ""};
}

}  // namespace

// Words such as "embedding" or "tts" exclude an id wherever they stand. A variant must follow a
// colon and end at a word boundary: ":floor-1" and ":online:free" match, while ":onlinex",
// ":online2" and ":nitro_2" run on into another word character. ":free" is not an excluded
// variant.
TEST(ModelCatalog, ExcludedPatternIgnoresCaseAndNeedsWholeVariantSuffixes) {
  struct Case {
    const char* id;
    bool excluded;
  } cases[] = {
      {"openai/text-embedding-3-small", true}, {"openai/whisper-1", true},
      {"x/y-TTS", true},                       {"x/Transcribe", true},
      {"cohere/rerank-v3", true},              {"openai/omni-moderation", true},
      {"OpenRouter/Auto", true},               {"x/y:online", true},
      {"X/Y:ONLINE", true},                    {"x/y:online:free", true},
      {"x/y:batch", true},                     {"x/y:nitro", true},
      {"x/y:floor-1", true},                   {"x/y:extended", true},
      {"x/y:onlinex", false},                  {"x/y:online2", false},
      {"x/y:nitro_2", false},                  {"x/y-online", false},
      {"openai/gpt-4o", false},                {"x/y:free", false},
  };
  for (const auto& c : cases) EXPECT_EQ(excludedModelPattern.matches(c.id), c.excluded) << c.id;
}

// A model needs at least 8192 tokens of context, given as a number or as decimal text; the hex
// text is refused although 0x8000 would be large enough. Its output must be text alone. Elements
// that are not texts are ignored, so ["text",5] passes. Input is judged more mildly: only a list
// that names other kinds without text is refused, and a missing list is accepted.
TEST(ModelCatalog, ListingItemsAreFilteredToTextChatModels) {
  // An item has expired when its date is at or before `now`; a date that cannot be read, such as
  // "2025-02-30", counts as no expiry. Offsets are applied first: 07:59:59+08:00 on June 1 is
  // 23:59:59 UTC on May 31 and has expired, while 20:00 -0500 on May 31 is 01:00 UTC on June 1 and
  // has not.
  struct Case {
    const char* what;
    Json item;
    bool accepted;
  } cases[] = {
      {"complete item", chatItem(), true},
      {"not an object", Json::array({chatItem()}), false},
      {"embedding", chatItem("openai/text-embedding-3-small"), false},
      {"online variant", chatItem("x/y:online"), false},
      {"onlinex", chatItem("x/y:onlinex"), true},
      {"auto router", chatItem("openrouter/auto"), false},
      {"blank id", chatItem("   "), false},
      {"numeric id", patched(R"({"id":42})"), false},
      {"context 8191", patched(R"({"context_length":8191})"), false},
      {"context 8192", patched(R"({"context_length":8192})"), true},
      {"context as text", patched(R"({"context_length":"32000"})"), true},
      {"context as padded text", patched(R"({"context_length":" 32000 "})"), true},
      {"context as hex text", patched(R"({"context_length":"0x8000"})"), false},
      {"context as word", patched(R"({"context_length":"lots"})"), false},
      {"context as Infinity", patched(R"({"context_length":"Infinity"})"), false},
      {"context missing", patched(R"({"context_length":null})"), false},
      {"context true", patched(R"({"context_length":true})"), false},
      {"outputs text and image", patched(R"({"architecture":{"output_modalities":["text","image"]}})"), false},
      {"outputs image", patched(R"({"architecture":{"output_modalities":["image"]}})"), false},
      {"outputs empty", patched(R"({"architecture":{"output_modalities":[]}})"), false},
      {"outputs a text, not a list", patched(R"({"architecture":{"output_modalities":"text"}})"), false},
      {"outputs text and a number", patched(R"({"architecture":{"output_modalities":["text",5]}})"), true},
      {"no architecture", patched(R"({"architecture":null})"), false},
      {"inputs image only", patched(R"({"architecture":{"input_modalities":["image"]}})"), false},
      {"inputs without text elements", patched(R"({"architecture":{"input_modalities":[1,2]}})"), true},
      {"no inputs", patched(R"({"architecture":{"input_modalities":null}})"), true},
      {"expired yesterday", patched(R"({"expiration_date":"2025-05-31"})"), false},
      {"expires at this instant", patched(R"({"expiration_date":"2025-06-01"})"), false},
      {"expires tomorrow", patched(R"({"expiration_date":"2025-06-02"})"), true},
      {"expires in a second", patched(R"({"expiration_date":"2025-06-01T00:00:01Z"})"), true},
      {"expired, east offset", patched(R"({"expiration_date":"2025-06-01T07:59:59+08:00"})"), false},
      {"expires, east offset", patched(R"({"expiration_date":"2025-06-01T08:00:01+08:00"})"), true},
      {"expires, west offset", patched(R"({"expiration_date":"2025-05-31T20:00:00-0500"})"), true},
      {"expired, fraction, no zone", patched(R"({"expiration_date":"2025-05-31T23:59:59.999"})"), false},
      {"expiry not a date", patched(R"({"expiration_date":"soon"})"), true},
      {"expiry impossible date", patched(R"({"expiration_date":"2025-02-30"})"), true},
      {"expiry with junk after", patched(R"({"expiration_date":"2025-05-31Tnoon"})"), true},
      {"expiry blank", patched(R"({"expiration_date":"  "})"), true},
      {"expiry a number", patched(R"({"expiration_date":20250101})"), true},
  };
  for (const auto& c : cases) {
    // The fixed `now` keeps the expiry rows from changing their result as real time passes.
    EXPECT_EQ(modelFromListing(c.item, now).has_value(), c.accepted) << c.what << ": " << c.item.dump();
  }
}

// The label and the free flag are decided separately. The label looks at the prompt price alone,
// so a zero prompt price reads as free even when output costs something and `free` is false. The
// flag needs both prices at zero or an id ending in ":free", which can stand beside a label of
// $2.50/M. A leading "~" marks an alias and is left out of the author, and a price that cannot be
// read counts as 0.
TEST(ModelCatalog, ListingItemsBecomeEntries) {
  struct Case {
    Json item;
    std::string name, label, author;
    bool alias, free;
    double prompt, completion;
  } cases[] = {
      {patched(R"({"pricing":{"prompt":"0.00000075","completion":"0.0000045"}})"), "GPT-4o", "GPT-4o · $0.75/M",
       "openai", false, false, 0.00000075, 0.0000045},
      {patched(R"({"pricing":{"prompt":"0","completion":"0"}})"), "GPT-4o", "GPT-4o · 免费", "openai", false, true, 0,
       0},
      {patched(R"({"pricing":{"prompt":"0","completion":"0.000001"}})"), "GPT-4o", "GPT-4o · 免费", "openai", false,
       false, 0, 0.000001},
      {patched(R"({"id":"meta-llama/llama-3:free"})"), "GPT-4o", "GPT-4o · $2.50/M", "meta-llama", false, true,
       0.0000025, 0.00001},
      {patched(R"({"id":"  ~google/gemini-latest  ","name":"  Gemini  ","pricing":{"prompt":2e-6,"completion":1e-5}})"),
       "Gemini", "Gemini · $2.00/M", "google", true, false, 0.000002, 0.00001},
      {patched(R"({"id":"solo","name":"   ","pricing":{"prompt":"free","completion":null}})"), "solo", "solo · 免费",
       "solo", false, true, 0, 0},
  };
  for (const auto& c : cases) {
    auto entry = modelFromListing(c.item, now);
    ASSERT_TRUE(entry) << c.item.dump();
    // Only the white space around the id goes; the "~" stays, because it is part of the id that is
    // sent.
    EXPECT_EQ(entry->id, trimWhite(c.item["id"].get<std::string>()));
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(entry->label, c.label);
    EXPECT_EQ(entry->author, c.author);
    EXPECT_EQ(entry->alias, c.alias) << c.item.dump();
    EXPECT_EQ(entry->free, c.free) << c.item.dump();
    EXPECT_DOUBLE_EQ(entry->promptPerToken, c.prompt);
    EXPECT_DOUBLE_EQ(entry->completionPerToken, c.completion);
    EXPECT_EQ(entry->contextLength, 128000);
  }
}

// The price is taken per million tokens, and its size picks the format before rounding. Under
// $0.01 it keeps two significant digits, under $10 two decimals, and from $10 on it is whole
// dollars. So 9.999e-6 is 9.999, is shown with two decimals and becomes "$10.00/M", while 1e-5 is
// "$10/M". Halves round up in decimal: 1.005 gives 1.01, though the nearest double lies slightly
// below 1.005.
TEST(ModelCatalog, PriceLabelsWorkOnTheDecimalTheGatewaySent) {
  struct Case {
    double perToken;
    const char* label;
  } cases[] = {
      {0, "免费"},
      {-0.000001, "免费"},
      {2.5e-9, "$0.0025/M"},
      {5e-9, "$0.0050/M"},
      {9.99e-9, "$0.010/M"},
      {1.234e-9, "$0.0012/M"},
      {1.25e-9, "$0.0013/M"},
      {1e-13, "$0.00000010/M"},
      {0.00000004, "$0.04/M"},
      {0.00000075, "$0.75/M"},
      {1.25e-7, "$0.13/M"},
      {1.005e-6, "$1.01/M"},
      {0.000002, "$2.00/M"},
      {9.999e-6, "$10.00/M"},
      {1e-5, "$10/M"},
      {1.25e-5, "$13/M"},
      {0.000015, "$15/M"},
      {1.5e-4, "$150/M"},
      {1, "$1000000/M"},
  };
  for (const auto& c : cases) EXPECT_EQ(priceLabel(c.perToken), c.label) << c.perToken;
}

TEST(ModelCatalog, BuiltInModelsAreFourPaidAliases) {
  const auto& models = builtInModels();
  // The order matters: this list is shown when no catalogue can be loaded, and its first entry is
  // also the one picked as default.
  EXPECT_EQ(idsOf(models), (std::vector<std::string>{"~deepseek/deepseek-v4-flash-latest", "~openai/gpt-mini-latest",
                                                     "~google/gemini-flash-latest",
                                                     "~anthropic/claude-sonnet-latest"}));
  std::vector<std::string> labels;
  for (const auto& m : models) {
    labels.push_back(m.label);
    EXPECT_TRUE(m.alias);
    EXPECT_FALSE(m.free);
    EXPECT_EQ(m.contextLength, 1000000);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "DeepSeek: DeepSeek V4 Flash Latest · $0.04/M", "OpenAI: GPT Mini Latest · $0.75/M",
                        "Google: Gemini Flash Latest · $0.75/M", "Anthropic: Claude Sonnet Latest · $2.00/M"}));
  EXPECT_EQ(models[0].author, "deepseek");
  // Pins the member names and their order, along with the form in which small prices are written,
  // such as 7.5e-07.
  EXPECT_EQ(toJson(models[1]).dump(),
            R"({"id":"~openai/gpt-mini-latest","name":"OpenAI: GPT Mini Latest",)"
            R"("label":"OpenAI: GPT Mini Latest · $0.75/M",)"
            R"("author":"openai","alias":true,"free":false,"promptPerToken":7.5e-07,"completionPerToken":4.5e-06,)"
            R"("contextLength":1000000})");
}

// The result has three parts, each in the order of arrival: aliases, then the first 80 paid
// models, then the free ones. The free models and the alias are scattered among the 85 paid ones,
// so the parts can only come from sorting them out. The limit applies to paid models alone, which
// gives 1 + 80 + 2.
TEST(ModelCatalog, TrimKeepsAliasesEightyPaidAndTheFreeOnes) {
  std::vector<ModelEntry> accepted;
  for (int i = 0; i < 85; ++i) {
    accepted.push_back(paid("p/" + std::to_string(i), 0.000001));
    if (i == 10) accepted.push_back(freeModel("f/a:free"));
    if (i == 40) accepted.push_back(paid("~a/latest", 0.000001));
    if (i == 60) accepted.push_back(freeModel("f/b"));
  }
  auto offered = trimModelList(accepted, "");
  ASSERT_EQ(offered.size(), 1u + 80u + 2u);
  EXPECT_EQ(offered.front().id, "~a/latest");
  EXPECT_EQ(offered[1].id, "p/0");
  EXPECT_EQ(offered[80].id, "p/79");
  EXPECT_EQ(offered[81].id, "f/a:free");
  EXPECT_EQ(offered[82].id, "f/b");

  // The current model, cut at position 83, comes back at the very front.
  auto withCurrent = trimModelList(accepted, "p/83");
  // The current model is added on top of the 83 and does not push another out, so a user's choice
  // stays on offer after the cut.
  ASSERT_EQ(withCurrent.size(), 84u);
  EXPECT_EQ(withCurrent.front().id, "p/83");
  EXPECT_EQ(withCurrent[1].id, "~a/latest");
  // A current model still in the list, or not accepted at all, changes nothing.
  EXPECT_EQ(idsOf(trimModelList(accepted, "p/5")), idsOf(offered));
  EXPECT_EQ(idsOf(trimModelList(accepted, "gone/model")), idsOf(offered));
}

// The choice goes down in steps: the preferred id if it is listed, the cheapest paid alias, the
// cheapest paid model of a known author, the cheapest paid model, then the first free one. An
// earlier step beats a lower price, so ~b/latest wins over an acme/x at a hundredth of its prompt
// price. An empty list gives a fixed id.
TEST(ModelCatalog, PickDefaultModelPrefersCheapPaidAliasesThenKnownAuthors) {
  // In the row on weights, input twice and output once give 7 against 8 per million, so openai/in
  // wins, while the prompt price alone would pick openai/out. In the row on names, "alpha" comes
  // before "Beta" by collation; a comparison of bytes would put the capital letter first.
  struct Case {
    const char* what;
    std::vector<ModelEntry> entries;
    std::string preferred;
    std::string picked;
  } cases[] = {
      {"built-ins", builtInModels(), "", "~deepseek/deepseek-v4-flash-latest"},
      {"built-ins, preferred", builtInModels(), "~openai/gpt-mini-latest", "~openai/gpt-mini-latest"},
      {"preferred not listed", builtInModels(), "gone/model", "~deepseek/deepseek-v4-flash-latest"},
      {"free alias passed over",
       {freeModel("~cheap/free"), paid("acme/x", 0.0000001), paid("~b/latest", 0.00001)},
       "",
       "~b/latest"},
      {"known author over cheaper unknown",
       {paid("acme/cheap", 0.0000001), paid("google/g", 0.000001), paid("openai/o", 0.000002)},
       "",
       "google/g"},
      {"cheapest paid when no author is known",
       {freeModel("acme/free"), paid("acme/dear", 0.00001), paid("zeta/cheap", 0.000001)},
       "",
       "zeta/cheap"},
      {"equal cost: name order",
       {paid("openai/b", 0.000001, 0.000001, "Beta"), paid("openai/a", 0.000001, 0.000001, "alpha")},
       "",
       "openai/a"},
      {"cost counts output once, input twice",
       {paid("openai/in", 0.000003, 0.000001), paid("openai/out", 0.000001, 0.000006)},
       "",
       "openai/in"},
      {"only free: the first", {freeModel("acme/one"), freeModel("acme/two")}, "", "acme/one"},
      {"empty", {}, "", "~openai/gpt-mini-latest"},
  };
  for (const auto& c : cases) EXPECT_EQ(pickDefaultModel(c.entries, c.preferred), c.picked) << c.what;
}

// Aliases leave their author's group and gather under "最新", which comes first. Known authors
// follow in a fixed rank, and the rest in collation order. The authors "meta" and "meta-llama"
// share one group, whereas "acme" and "Acme" stay apart because unknown authors are compared
// exactly. Within a group the cheaper model comes first.
TEST(ModelCatalog, GroupsFollowAuthorRankThenCollation) {
  std::vector<ModelEntry> entries = {
      paid("acme/one", 0.000001),       paid("meta-llama/llama", 0.000002), paid("zeta/z", 0.000001),
      paid("openai/dear", 0.00001),     paid("~openai/latest", 0.000002),   paid("meta/m", 0.000001),
      paid("openai/cheap", 0.000001),   paid("~deepseek/latest", 0.000001), paid("Acme/two", 0.000001),
  };
  auto groups = groupModels(entries);
  EXPECT_EQ(labelsOf(groups), (std::vector<std::string>{"最新", "OpenAI", "Meta", "acme", "Acme", "zeta"}));
  EXPECT_EQ(idsOf(groups[0].models), (std::vector<std::string>{"~deepseek/latest", "~openai/latest"}));
  EXPECT_EQ(idsOf(groups[1].models), (std::vector<std::string>{"openai/cheap", "openai/dear"}));
  EXPECT_EQ(idsOf(groups[2].models), (std::vector<std::string>{"meta/m", "meta-llama/llama"}));

  // Without aliases there is no "最新" group.
  auto plain = groupModels({paid("acme/one", 1e-6), paid("meta-llama/l", 1e-6), paid("openai/o", 1e-6)});
  EXPECT_EQ(labelsOf(plain), (std::vector<std::string>{"OpenAI", "Meta", "acme"}));
  // No entries give no groups at all, not an empty "最新".
  EXPECT_TRUE(groupModels({}).empty());
}

TEST(ModelCatalog, TextOrderIsChineseCollation) {
  // Pinyin order (bei < shang), which the root collation does not give.
  EXPECT_LT(collateText("北京", "上海"), 0);
  EXPECT_LT(collateText("alpha", "Beta"), 0);
  EXPECT_GT(collateText("beta", "Alpha"), 0);
  EXPECT_EQ(collateText("same", "same"), 0);
  // Price decides first, so the dearer "阿" goes last although its name would sort first. The name
  // decides among equal prices, and the two entries called "北京" keep their given order, x/2 before
  // x/0, which needs a stable sort.
  std::vector<ModelEntry> entries = {paid("x/3", 1e-6, 0, "上海"), paid("x/2", 1e-6, 0, "北京"),
                                     paid("x/1", 2e-6, 0, "阿"), paid("x/0", 1e-6, 0, "北京")};
  sortByCost(entries);
  EXPECT_EQ(idsOf(entries), (std::vector<std::string>{"x/2", "x/0", "x/3", "x/1"}));
}

TEST(ModelCatalogFetch, SendsTheHeadersInOrderAndReturnsTheTrimmedList) {
  std::string body = listingBody({chatItem("openai/gpt-4o"), chatItem("openai/text-embedding-3-small"),
                                  chatItem("~openai/gpt-latest"), patched(R"({"context_length":100})", "x/small")});
  FixedGateway gateway(answer(200, body));
  CurlHttpClient http;
  // The key is passed with spaces and a newline around it. The header below must carry it trimmed,
  // since a line break inside a header value would end the header early.
  auto models = fetchModelCatalog("  sk-test\n", http, "", nullptr);
  EXPECT_EQ(idsOf(models), (std::vector<std::string>{"~openai/gpt-latest", "openai/gpt-4o"}));

  auto requests = gateway.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& r = requests[0];
  EXPECT_EQ(r.rfind(std::string("GET ") + userTarget + " HTTP/1.1\r\n", 0), 0u) << r;
  std::size_t auth = r.find("\r\nAuthorization: Bearer sk-test\r\n");
  std::size_t referer = r.find("\r\nHTTP-Referer: https://zindra.app\r\n");
  std::size_t title = r.find("\r\nX-Title: Zindra\r\n");
  // Asserting the last position is enough: npos is the largest size_t, so if one of the other two
  // headers were missing, the chain of comparisons below would fail.
  ASSERT_NE(title, std::string::npos) << r;
  EXPECT_TRUE(auth < referer && referer < title) << r;
  EXPECT_FALSE(has(r, "Content-Type")) << r;
  // The blank line that closes the headers must be the very end of the request.
  EXPECT_TRUE(endsWith(r, "\r\n\r\n")) << "a GET carries no body: " << r;
}

// The status decides whether the public list is tried. A refused key (401 or 403) stops after one
// request, while 404 and 500 lead to a second. A 200 also stops there, even if its body is not
// JSON or holds no usable model. The detail is the start of the body, at most 400 characters, and
// an empty catalogue carries none.
TEST(ModelCatalogFetch, FailuresCarryTheirCodesAndBodies) {
  std::string longBody = R"({"error":")" + std::string(500, 'e') + "\"}";
  std::string emptyListing = listingBody({chatItem("openai/text-embedding-3-small")});
  struct Case {
    std::string response;
    Failure failure;
    std::size_t requests;
    const char* what;
  } cases[] = {
      {answer(401, longBody), {"brain_auth", longBody.substr(0, 400)}, 1, "401: the public list is not tried"},
      {answer(403, "denied"), {"brain_auth", "denied"}, 1, "403"},
      {answer(404, longBody), {"brain_http", longBody.substr(0, 400)}, 2, "404 from both lists"},
      {answer(500, "down"), {"brain_http", "down"}, 2, "500 from both lists"},
      {answer(200, "<html>oops</html>"), {"brain_parse", "<html>oops</html>"}, 1, "not JSON"},
      {answer(200, emptyListing), {"brain_empty", "(none)"}, 1, "nothing survives"},
      {answer(200, R"({"data":{"id":"openai/gpt-4o"}})"), {"brain_empty", "(none)"}, 1, "data not a list"},
      {answer(200, "[]"), {"brain_empty", "(none)"}, 1, "no data"},
  };
  for (const auto& c : cases) {
    // A new gateway for each case, so the number of recorded requests belongs to that case alone.
    FixedGateway gateway(c.response);
    EXPECT_EQ(failureOf(), c.failure) << c.what;
    auto requests = gateway.server.requests();
    ASSERT_EQ(requests.size(), c.requests) << c.what;
    EXPECT_EQ(requests[0].rfind(std::string("GET ") + userTarget + " ", 0), 0u) << c.what;
    // The second request must carry the same three headers in the same order as the first, so the
    // public list is asked with the key too.
    if (c.requests == 2) {
      const std::string& second = requests[1];
      EXPECT_EQ(second.rfind(std::string("GET ") + publicTarget + " HTTP/1.1\r\n", 0), 0u) << second;
      std::size_t auth = second.find("\r\nAuthorization: Bearer sk-test\r\n");
      std::size_t referer = second.find("\r\nHTTP-Referer: https://zindra.app\r\n");
      std::size_t title = second.find("\r\nX-Title: Zindra\r\n");
      EXPECT_TRUE(auth < referer && referer < title && title != std::string::npos) << second;
    }
  }
}

// The gateway would answer with a good listing, so the error can only come from the check of the
// key, and the empty record shows that it happens before anything is sent.
TEST(ModelCatalogFetch, BlankKeySendsNothing) {
  FixedGateway gateway(answer(200, listingBody({chatItem()})));
  EXPECT_EQ(failureOf(" \t\n"), (Failure{"brain_missing", "(none)"}));
  EXPECT_TRUE(gateway.server.requests().empty());
}

TEST(ModelCatalogFetch, PublicListStandsInForAMissingUserList) {
  std::string listing = listingBody({chatItem("openai/gpt-4o"), chatItem("acme/x")});
  {
    RoutedGateway gateway({404, "not here"}, {200, listing});
    // Set after the gateway is built, because its port is not known earlier. The blocks of this
    // test each hold their own gateway and variable.
    ScopedEnv base("ZINDRA_OPENROUTER_BASE", gateway.base());
    CurlHttpClient http;
    EXPECT_EQ(idsOf(fetchModelCatalog("sk-test", http, "", nullptr)),
              (std::vector<std::string>{"openai/gpt-4o", "acme/x"}));
    EXPECT_EQ(gateway.seen(), (std::vector<std::string>{std::string(userTarget) + " Bearer sk-test",
                                                        std::string(publicTarget) + " Bearer sk-test"}));
  }
  {
    // The error of the last list asked is the one reported: the 403 of the public list gives
    // brain_auth, not the brain_http that the first 404 would suggest.
    RoutedGateway gateway({404, "not here"}, {403, "key revoked"});
    ScopedEnv base("ZINDRA_OPENROUTER_BASE", gateway.base());
    EXPECT_EQ(failureOf(), (Failure{"brain_auth", "key revoked"}));
  }
  {
    // A working user list is used as is; the public one is never asked.
    RoutedGateway gateway({200, listingBody({chatItem("acme/mine")})}, {200, listing});
    ScopedEnv base("ZINDRA_OPENROUTER_BASE", gateway.base());
    CurlHttpClient http;
    EXPECT_EQ(idsOf(fetchModelCatalog("sk-test", http, "", nullptr)), (std::vector<std::string>{"acme/mine"}));
    EXPECT_EQ(gateway.seen().size(), 1u);
  }
}

TEST(ModelCatalogFetch, HostileListingsNeitherCrashNorHang) {
  CurlHttpClient http;
  {
    // Ten thousand models: half paid, half free.
    std::vector<Json> items;
    for (int i = 0; i < 10000; ++i) {
      // Odd items are free and even ones paid, 5000 each. Only paid models are limited, so 80 +
      // 5000 remain.
      items.push_back(i % 2 ? patched(R"({"pricing":{"prompt":"0","completion":"0"}})", "a" + std::to_string(i) + "/m")
                            : chatItem("a" + std::to_string(i) + "/m"));
    }
    FixedGateway gateway(answer(200, listingBody(items)));
    auto models = fetchModelCatalog("sk-test", http, "", nullptr);
    EXPECT_EQ(models.size(), 80u + 5000u);
    std::size_t grouped = 0;
    for (const auto& group : groupModels(models)) grouped += group.models.size();
    // Every model has an author of its own, so this also checks that grouping thousands of unknown
    // authors loses none.
    EXPECT_EQ(grouped, models.size());
  }
  {
    // Numbers as texts and texts as numbers, in every member.
    std::vector<Json> items = {
        Json::parse(R"({"id":7,"name":8,"context_length":"9000","architecture":{"output_modalities":["text"]}})"),
        Json::parse(R"({"id":"acme/texts","name":12,"context_length":"9000",
                        "pricing":{"prompt":1e-6,"completion":"1e-6"},
                        "architecture":{"output_modalities":["text"],"input_modalities":"text"}})"),
        Json::parse(R"({"id":"acme/odd","context_length":[9000],"architecture":{"output_modalities":["text"]}})"),
        Json::parse(
            R"({"id":"acme/nested","context_length":{"n":9000},"architecture":{"output_modalities":["text"]}})"),
        Json::parse(R"("acme/just-a-text")"),
        Json::parse("null"),
    };
    FixedGateway gateway(answer(200, listingBody(items)));
    auto models = fetchModelCatalog("sk-test", http, "", nullptr);
    // Only one item survives. An id must be text, so 7 is refused, and a context inside a list or
    // an object is not unwrapped. A name that is a number is replaced by the id, and prices are
    // read from a number and from text alike.
    ASSERT_EQ(idsOf(models), (std::vector<std::string>{"acme/texts"}));
    EXPECT_EQ(models[0].name, "acme/texts");
    EXPECT_EQ(models[0].label, "acme/texts · $1.00/M");
  }
  {
    // 20 MB: one model with a huge name, then the same size of non-JSON.
    std::string hugeName(20 << 20, 'n');
    Json item = chatItem();
    item["name"] = hugeName;
    FixedGateway gateway(answer(200, listingBody({item})));
    auto models = fetchModelCatalog("sk-test", http, "", nullptr);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].name.size(), hugeName.size());
  }
  {
    // Twenty million opening brackets that are never closed: a parser calling itself for each
    // level could run out of stack. The error keeps 400 characters of the body, the 9 of the
    // opening and 391 brackets.
    FixedGateway gateway(answer(200, "{\"data\":[" + std::string(20 << 20, '[')));
    EXPECT_EQ(failureOf(), (Failure{"brain_parse", "{\"data\":[" + std::string(391, '[')}));
  }
}

// Runs the real program twice against one gateway, first for the readable list and then for JSON,
// and expects the same groups and default from both.
TEST(ModelsCommand, PrintsTheGroupsWithTheDefaultMarkedAndNeverTheKey) {
  std::string listing = listingBody({
      chatItem("acme/widget"),
      patched(R"({"name":"Llama","pricing":{"prompt":"0.0000002"}})", "meta-llama/llama-3"),
      patched(R"({"name":"GPT-4o"})", "openai/gpt-4o"),
      patched(R"({"name":"GPT Latest","pricing":{"prompt":"0.00000075"}})", "~openai/gpt-latest"),
      patched(R"({"name":"Evil name"})", "acme/evil"),
  });
  // The public list would answer 500, so a run that turned to it by mistake would not end with
  // exit code 0.
  RoutedGateway gateway({200, listing}, {500, "unused"});
  zindra::testing::TempHome home;
  std::vector<std::string> env = {"ZINDRA_OPENROUTER_BASE=" + gateway.base(), "ZINDRA_OPENROUTER_KEY=sk-secret-value"};

  auto r = zindra::testing::runZindra({"models"}, {}, env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(has(r.err, "已加载 5 个聊天模型")) << r.err;
  std::size_t latest = r.out.find("最新\n  * ~openai/gpt-latest  GPT Latest · $0.75/M\n");
  std::size_t openai = r.out.find("\nOpenAI\n    openai/gpt-4o  GPT-4o · $2.50/M\n");
  std::size_t meta = r.out.find("\nMeta\n    meta-llama/llama-3  Llama · $0.20/M\n");
  std::size_t acme = r.out.find("\nacme\n");
  // Only the last position is asserted. A missing earlier group gives npos, which breaks the chain
  // of comparisons below, and `latest == 0` also requires that nothing is printed before the first
  // group.
  ASSERT_NE(acme, std::string::npos) << r.out;
  EXPECT_TRUE(latest == 0 && latest < openai && openai < meta && meta < acme) << r.out;
  EXPECT_FALSE(has(r.out + r.err, "sk-secret-value"));
  // Shows that the key really was used, so its absence from the output means it was withheld and
  // not simply unread.
  EXPECT_EQ(gateway.seen().at(0), std::string(userTarget) + " Bearer sk-secret-value");

  auto j = zindra::testing::runZindra({"models", "--json"}, {}, env);
  ASSERT_EQ(j.exitCode, 0) << j.err;
  Json printed = Json::parse(j.out);
  EXPECT_EQ(printed["defaultModel"], "~openai/gpt-latest");
  std::vector<std::string> labels;
  for (const auto& group : printed["groups"]) labels.push_back(group["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"最新", "OpenAI", "Meta", "acme"}));
  EXPECT_EQ(printed["groups"][1]["models"][0]["id"], "openai/gpt-4o");
  EXPECT_EQ(printed["groups"][1]["models"][0]["label"], "GPT-4o · $2.50/M");
}

// On failure the program exits with 1 and explains itself on the error stream, yet still prints
// the built-in list on standard output, as text or as JSON, so a caller has models to offer.
TEST(ModelsCommand, FailuresFallBackToTheBuiltInList) {
  const std::string builtInLine = "最新\n  * ~deepseek/deepseek-v4-flash-latest  DeepSeek: DeepSeek V4 Flash Latest · $0.04/M\n";
  // One home serves all three blocks. The key is stored in the last one, because the block before
  // it expects to find none.
  zindra::testing::TempHome home;
  // Names a bus socket that does not exist, which keeps the child process off the session bus of
  // the machine running the tests.
  std::string noBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent-zindra-bus";
  {
    RoutedGateway gateway({401, R"({"error":"bad key"})"}, {200, listingBody({chatItem()})});
    auto r = zindra::testing::runZindra(
        {"models"}, {}, {"ZINDRA_OPENROUTER_BASE=" + gateway.base(), "ZINDRA_OPENROUTER_KEY=sk-secret-value"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, "OpenRouter Key 无效，拉不到模型。")) << r.err;
    EXPECT_EQ(r.out.rfind(builtInLine, 0), 0u) << r.out;
    EXPECT_FALSE(has(r.out + r.err, "sk-secret-value"));
    // A refused key is not tried on the public list, although that list would have answered with a
    // model.
    EXPECT_EQ(gateway.seen().size(), 1u);
  }
  {
    // An empty variable counts as no key, so the run ends with the request to set one up.
    auto r = zindra::testing::runZindra({"models", "--json"}, {}, {"ZINDRA_OPENROUTER_KEY=", noBus});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, "还没有配置脑子：请粘贴 OpenRouter API Key。\n")) << r.err;
    EXPECT_TRUE(has(r.err, "zindra keys set openrouter")) << r.err;
    Json printed = Json::parse(r.out);
    EXPECT_EQ(printed["defaultModel"], "~deepseek/deepseek-v4-flash-latest");
    EXPECT_EQ(printed["groups"][0]["models"].size(), 4u);
  }
  {
    // A key stored with `zindra keys set` is the one sent.
    auto stored = zindra::testing::runZindra({"keys", "set", "openrouter"}, {}, {noBus}, "sk-stored-key\n");
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    RoutedGateway gateway({200, listingBody({chatItem()})}, {500, "unused"});
    // The key variable is left empty here, so the key that arrives at the gateway can only be the
    // stored one.
    auto r = zindra::testing::runZindra(
        {"models"}, {}, {"ZINDRA_OPENROUTER_BASE=" + gateway.base(), "ZINDRA_OPENROUTER_KEY=", noBus});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(gateway.seen().at(0), std::string(userTarget) + " Bearer sk-stored-key");
    EXPECT_FALSE(has(r.out + r.err, "sk-stored-key"));
  }
}
