#include "core/http.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "core/errors.h"
#include "core/regex.h"
#include "core/text.h"

namespace zindra {

std::string byteLimitText(std::size_t bytes) {
  constexpr std::size_t megabyte = std::size_t{1} << 20;
  if (bytes >= megabyte && bytes % megabyte == 0) return std::to_string(bytes / megabyte) + " MB";
  return std::to_string(bytes) + " bytes";
}

namespace {

// The address with whatever stands before the host's "@" replaced by "***",
// in one pass however long the address.
std::string withoutUserInfo(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme > 32) return std::string(url);
  const std::size_t start = scheme + 3;
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const std::size_t at = url.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, start)) + "***" + std::string(url.substr(start + at));
}

}  // namespace

std::string httpFailureText(std::string_view kind, std::optional<std::string_view> url) {
  static const std::pair<std::string_view, std::string_view> leads[] = {
      {"builder error", "请求的地址或请求头不合法"},
      {"invalid HTTP method", "请求方法不合法"},
      {"error sending request", "请求没能发出，或没有收到回复"},
      {"error following redirect", "跟随重定向时出错"},
      {"request or response body error", "读取回复时出错"},
      {"error decoding response body", "回复没法解码成文本"},
  };
  std::string lead = "请求失败";
  for (const auto& [start, chinese] : leads) {
    if (startsWith(kind, start)) lead = chinese;
  }
  // "response body over the 32 MB limit": the limit is named in the lead too.
  static constexpr std::string_view overPrefix = "response body over the ";
  if (startsWith(kind, overPrefix) && endsWith(kind, " limit")) {
    const std::string_view limit = kind.substr(overPrefix.size(), kind.size() - overPrefix.size() - 6);
    lead = "回复超过 " + std::string(limit) + " 上限，已中断";
  }
  std::string detail(kind);
  if (url) {
    // An address handed in whole could be megabytes long; its start names
    // it. Its credentials go before the cut, which could split them.
    constexpr std::size_t shownUnits = 80;
    std::string address = sanitizeUtf8(withoutUserInfo(*url));
    if (utf16Length(address) > shownUnits) address = utf16Prefix(address, shownUnits) + "…";
    detail += " for url (" + maskUrlCredentials(address) + ")";
  }
  return lead + "（" + detail + "）";
}

std::string maskUrlCredentials(std::string_view text) {
  // A scheme, "//", then anything up to an "@" that comes before the first
  // character that ends an address's authority part.
  static const Regex userInfo(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/?#@\s]*@)");
  return userInfo.replaceAll(text, "$1***@");
}

std::string hostOfUrl(std::string_view url) {
  static const Regex authority(R"(^[A-Za-z][A-Za-z0-9+.\-]*://(?:[^/?#@\s]*@)?([^/?#\s]+))");
  if (auto match = authority.search(trimWhite(url))) return match->groups[0];
  return maskUrlCredentials(url);
}

namespace {

std::optional<std::chrono::seconds> delaySeconds(const std::string& value) {
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::chrono::seconds(std::stol(value));
}

// IMF-fixdate, the form servers send ("Sun, 06 Nov 1994 08:49:37 GMT").
std::optional<std::chrono::seconds> delayUntilDate(const std::string& value) {
  std::tm when{};
  const char* end = strptime(value.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &when);
  if (!end || *end != '\0') return std::nullopt;
  const std::time_t at = timegm(&when);
  const std::time_t now = std::time(nullptr);
  return std::chrono::seconds(at > now ? at - now : 0);
}

}  // namespace

std::optional<std::chrono::milliseconds> retryAfter(const HttpResponse& response, std::chrono::milliseconds bound) {
  if (!isRateLimitStatus(response.status)) return std::nullopt;
  std::string value;
  for (const auto& [name, headerValue] : response.headers) {
    if (toLowerUnicode(name) == "retry-after") value = trimWhite(headerValue);
  }
  std::optional<std::chrono::seconds> delay = delaySeconds(value);
  if (!delay) delay = delayUntilDate(value);
  if (!delay || *delay > bound) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(*delay);
}

void waitBeforeRetry(std::chrono::milliseconds delay, Signal signal) {
  if (signal) {
    if (signal->waitFor(delay)) throw AbortError();
  } else {
    std::this_thread::sleep_for(delay);
  }
}

}  // namespace zindra
