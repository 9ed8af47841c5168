// Reading OpenRouter's model listing: fetching it and turning its items into
// entries.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "brains/endpoints.h"
#include "brains/model_catalog.h"
#include "core/errors.h"
#include "core/secret_redaction.h"
#include "core/text.h"

namespace zindra {

namespace {

using Instant = std::chrono::sys_time<std::chrono::milliseconds>;

// The sort order matters beyond display: trimModelList keeps the first maxPaidModels paid models
// in listing order, so asking for the most popular first decides which ones survive the cut.
constexpr const char* userListPath = "/api/v1/models/user?output_modalities=text&sort=most-popular";
constexpr const char* publicListPath = "/api/v1/models?output_modalities=text&sort=most-popular";

// Steps through a text one field at a time.
class FieldReader {
 public:
  // Only a view is kept, so the text must outlive the reader.
  explicit FieldReader(std::string_view text) : text_(text) {}

  bool done() const { return at_ == text_.size(); }
  bool take(char c) {
    // A failed take leaves the position where it was, which lets a caller probe for an optional
    // part, such as the ':' before the seconds, and carry on.
    if (done() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool takeAny(std::string_view choices) {
    if (done() || choices.find(text_[at_]) == std::string_view::npos) return false;
    ++at_;
    return true;
  }
  bool nextIsDigit() const { return !done() && text_[at_] >= '0' && text_[at_] <= '9'; }
  // Exactly `count` digits.
  bool digits(int count, int& value) {
    // Unlike take, a failure here may already have moved the position: for "2025-1-31" the month
    // reads '1', meets '-' and returns false. Callers therefore give up on false instead of trying
    // another form.
    value = 0;
    for (int i = 0; i < count; ++i) {
      if (!nextIsDigit()) return false;
      value = value * 10 + (text_[at_++] - '0');
    }
    return true;
  }
  // Valid only after a character has been taken; at position 0 it would index before the text.
  char last() const { return text_[at_ - 1]; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// An ISO 8601 date ("2025-01-31", midnight UTC) or date-time
// ("2025-01-31T12:00", "…:30.250Z", "…+08:00", "…-0530"). A date-time without
// a zone is read as UTC: the listing says nothing of the sender's zone, and
// the answer must not depend on the machine's.
std::optional<Instant> readIsoInstant(std::string_view text) {
  using namespace std::chrono;
  FieldReader in(text);
  int y = 0, mo = 0, d = 0;
  if (!in.digits(4, y) || !in.take('-') || !in.digits(2, mo) || !in.take('-') || !in.digits(2, d)) return std::nullopt;
  year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // The digits may still name no real day: 2025-02-30 or month 13 ends here, before sys_days turns
  // the date into a day count.
  if (!date.ok()) return std::nullopt;
  Instant instant = sys_days(date);
  if (in.done()) return instant;

  int h = 0, mi = 0, s = 0;
  if (!in.takeAny("Tt ") || !in.digits(2, h) || !in.take(':') || !in.digits(2, mi)) return std::nullopt;
  long long millis = 0;
  if (in.take(':')) {
    if (!in.digits(2, s)) return std::nullopt;
    if (in.takeAny(".,")) {
      if (!in.nextIsDigit()) return std::nullopt;
      // Place goes 100, 10, 1 and then 0, so digits past the third are consumed but add nothing:
      // ".2509" gives 200 + 50 + 0 = 250 ms, and ".5" gives 500 ms.
      for (int place = 100; in.nextIsDigit(); place /= 10) {
        int digit = 0;
        in.digits(1, digit);
        millis += digit * place;
      }
    }
  }
  // Hour 24 and a leap second written as 60 are refused too, which makes the whole text
  // unreadable.
  if (h > 23 || mi > 59 || s > 59) return std::nullopt;
  instant += hours(h) + minutes(mi) + seconds(s) + milliseconds(millis);
  if (in.done()) return instant;
  if (in.takeAny("Zz")) return in.done() ? std::optional(instant) : std::nullopt;

  if (!in.takeAny("+-")) return std::nullopt;
  // The sign has to be noted now, because last() changes with the next character taken.
  bool ahead = in.last() == '+';
  int oh = 0, om = 0;
  if (!in.digits(2, oh)) return std::nullopt;
  if (!in.done()) {
    // The colon is optional, so "+08:00", "+0800" and "+08" read alike; a bare "+08:" fails
    // because minutes must follow it.
    in.take(':');
    if (!in.digits(2, om) || !in.done()) return std::nullopt;
  }
  if (oh > 23 || om > 59) return std::nullopt;
  minutes offset = hours(oh) + minutes(om);
  // A zone ahead of UTC reaches a given clock time earlier, so its offset is subtracted:
  // 12:00+08:00 is 04:00 UTC, while 12:00-05:30 is 17:30 UTC.
  return ahead ? instant - offset : instant + offset;
}

// A JSON number, or a text holding a decimal number ("32000", "0.00000075").
std::optional<double> readDecimal(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  std::string text = trimWhite(value.get_ref<const std::string&>());
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    // The sign is taken off by hand because from_chars accepts a leading '-' but no leading '+'.
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // from_chars would also take "inf", "nan" and a second sign.
  if (body.empty() || body.find_first_not_of("0123456789.eE+-") != std::string_view::npos ||
      body.front() == '+' || body.front() == '-') {
    return std::nullopt;
  }
  double number = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), number);
  // The whole text must be used up: "1.2.3" stops after "1.2" and is refused. A number out of
  // range for a double, such as "1e999", reports an error and is refused as well.
  if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return negative ? -number : number;
}

// A price that is missing, unreadable or not finite becomes 0 and does not reject the model; with
// both prices at 0 the entry counts as free.
double priceOf(const Json& pricing, const char* key) {
  std::optional<double> price = readDecimal(memberOrNull(pricing, key));
  return price && std::isfinite(*price) ? *price : 0;
}

// The views point into the strings of `list`, which must outlive the result. Elements that are not
// text are skipped, and anything but an array gives an empty result.
std::vector<std::string_view> textElements(const Json& list) {
  std::vector<std::string_view> texts;
  if (!list.is_array()) return texts;
  for (const auto& element : list) {
    if (element.is_string()) texts.push_back(element.get_ref<const std::string&>());
  }
  return texts;
}

bool hasExpired(const Json& item, std::chrono::system_clock::time_point now) {
  const Json& expiry = memberOrNull(item, "expiration_date");
  if (!expiry.is_string()) return false;
  std::string text = trimWhite(expiry.get_ref<const std::string&>());
  if (text.empty()) return false;
  std::optional<Instant> when = readIsoInstant(text);
  // A date that cannot be read never expires a model. One without a time means midnight UTC, so
  // "2025-01-31" counts as expired from the first moment of that day.
  return when && *when <= std::chrono::time_point_cast<std::chrono::milliseconds>(now);
}

HttpRequest listRequest(const char* path, const std::string& key) {
  HttpRequest request;
  request.method = "GET";
  request.url = openRouterBase() + path;
  request.headers = {{"Authorization", "Bearer " + key}, {"HTTP-Referer", productWebAddress}, {"X-Title", "Zindra"}};
  return request;
}

bool succeeded(const HttpResponse& response) { return response.status >= 200 && response.status <= 299; }

// The answer's first 400 characters for an error, without the key a gateway
// may echo back.
std::string bodyDetail(const HttpResponse& response, const std::string& key) {
  return redactedExcerpt(response.body, 400, {key});
}

// Called after each fetch and before the general status check, so a refused key is reported as
// such and does not lead on to the public listing or to "brain_http".
void failOnRefusedKey(const HttpResponse& response, const std::string& key) {
  if (response.status == 401 || response.status == 403) {
    throw ZindraError("brain_auth", "OpenRouter Key 无效，拉不到模型。", bodyDetail(response, key));
  }
}

}  // namespace

std::optional<ModelEntry> modelFromListing(const Json& item, std::chrono::system_clock::time_point now) {
  if (!item.is_object()) return std::nullopt;
  const Json& rawId = memberOrNull(item, "id");
  std::string id = rawId.is_string() ? trimWhite(rawId.get_ref<const std::string&>()) : "";
  if (id.empty() || excludedModelPattern.matches(id)) return std::nullopt;
  if (hasExpired(item, now)) return std::nullopt;

  std::optional<double> contextLength = readDecimal(memberOrNull(item, "context_length"));
  // Without a readable context length the item is dropped, whereas a missing price is tolerated.
  // The limit itself passes: 8192 is kept, 8191 is not.
  if (!contextLength || !std::isfinite(*contextLength) || *contextLength < minContextLength) return std::nullopt;

  const Json& architecture = memberOrNull(item, "architecture");
  auto outputs = textElements(memberOrNull(architecture, "output_modalities"));
  // Text must be the sole output, so ["text", "image"] is refused, and so is an item that names no
  // outputs.
  if (outputs.size() != 1 || outputs.front() != "text") return std::nullopt;
  auto inputs = textElements(memberOrNull(architecture, "input_modalities"));
  // Inputs are judged more leniently: an absent or empty list passes, and only a list that leaves
  // out "text" rejects the item.
  if (!inputs.empty() && std::find(inputs.begin(), inputs.end(), "text") == inputs.end()) return std::nullopt;

  const Json& pricing = memberOrNull(item, "pricing");
  double prompt = priceOf(pricing, "prompt");
  double completion = priceOf(pricing, "completion");

  const Json& rawName = memberOrNull(item, "name");
  std::string name = rawName.is_string() ? trimWhite(rawName.get_ref<const std::string&>()) : "";
  // The id is copied here while it still holds its text; the next statement moves it away.
  if (name.empty()) name = id;
  return makeModelEntry(std::move(id), std::move(name), prompt, completion, *contextLength);
}

std::vector<ModelEntry> fetchModelCatalog(const std::string& apiKey, HttpClient& http, std::string_view currentId,
                                          Signal signal) {
  std::string key = trimWhite(apiKey);
  if (key.empty()) throw ZindraError("brain_missing", "还没有配置脑子：请粘贴 OpenRouter API Key。");

  HttpResponse response = http.fetch(listRequest(userListPath, key), signal);
  failOnRefusedKey(response, key);
  if (!succeeded(response)) {
    // Keys or gateways without the per-user listing still have the public one.
    response = http.fetch(listRequest(publicListPath, key), signal);
    failOnRefusedKey(response, key);
    if (!succeeded(response)) {
      throw ZindraError("brain_http", "拉 OpenRouter 模型列表失败。", bodyDetail(response, key));
    }
  }

  Json listing;
  try {
    listing = parseJson(response.body);
  } catch (const std::exception&) {
    throw ZindraError("brain_parse", "OpenRouter 模型列表不是 JSON。", bodyDetail(response, key));
  }
  const Json& data = memberOrNull(listing, "data");
  std::vector<ModelEntry> accepted;
  if (data.is_array()) {
    // One instant serves the whole listing, so two items with the same expiry date cannot be
    // judged differently.
    auto now = std::chrono::system_clock::now();
    for (const auto& item : data) {
      if (auto entry = modelFromListing(item, now)) accepted.push_back(std::move(*entry));
    }
  }
  std::vector<ModelEntry> offered = trimModelList(accepted, currentId);
  // JSON without a "data" array also ends here, since it leaves nothing accepted, just like a
  // listing whose every item was filtered out.
  if (offered.empty()) throw ZindraError("brain_empty", "OpenRouter 没有返回可用的聊天模型。");
  return offered;
}

}  // namespace zindra
