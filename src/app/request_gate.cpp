/*
 * Decides from a request's plain facts whether it may go on. The constructor derives the accepted
 * hosts, origins and cookie name from the port; check() then tests host, origin, token and body
 * type in that order, and the first failure is the answer. Nothing changes after construction.
 */
#include "app/request_gate.h"

#include <algorithm>

#include "app/launch_token.h"
#include "core/text.h"

namespace zindra {

namespace {

bool isOneOf(const std::string& value, const std::vector<std::string>& allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// "application/json; charset=utf-8" -> "application/json"
std::string mediaType(const std::string& contentType) {
  // Without a ';' find gives npos, and substr then takes the whole value.
  return toLowerUnicode(trimWhite(contentType.substr(0, contentType.find(';'))));
}

}  // namespace

RequestGate::RequestGate(int port, std::string token)
    : token_(std::move(token)), cookieName_("zindra_token_" + std::to_string(port)) {
  for (const char* name : {"127.0.0.1", "localhost"}) {
    hosts_.push_back(std::string(name) + ":" + std::to_string(port));
    origins_.push_back("http://" + hosts_.back());
  }
}

std::optional<Refusal> RequestGate::check(const RequestFacts& request) const {
  if (!request.host || !isOneOf(*request.host, hosts_)) {
    return Refusal{403, "只接受发给本机地址 127.0.0.1 的请求。"};
  }
  // An absent Origin passes, since browsers leave it out of ordinary page loads; a present one
  // must match exactly, so "null" is refused.
  if (request.origin && !isOneOf(*request.origin, origins_)) {
    return Refusal{403, "不接受其他网页发来的请求。"};
  }
  if (!carriesToken(request)) {
    return Refusal{403, "访问凭证不对：请用 zindra serve 打印的地址打开。"};
  }
  bool reads = request.method == "GET" || request.method == "HEAD";
  if (!reads && (!request.contentType || mediaType(*request.contentType) != "application/json")) {
    return Refusal{415, "命令只接受 JSON（Content-Type: application/json）。"};
  }
  return std::nullopt;
}

bool RequestGate::carriesToken(const RequestFacts& request) const {
  if (request.tokenParameter && sameToken(*request.tokenParameter, token_)) return true;
  for (const std::string& header : request.cookieHeaders) {
    std::size_t start = 0;
    while (start <= header.size()) {
      // The last pair has no ';', so min ends it at the header's end. "a=1; b=2" gives ends 3 and
      // 8; start then becomes 9 and the loop stops.
      std::size_t end = std::min(header.find(';', start), header.size());
      std::string pair = trimWhite(header.substr(start, end - start));
      std::size_t equals = pair.find('=');
      if (equals != std::string::npos && pair.substr(0, equals) == cookieName_ &&
          sameToken(pair.substr(equals + 1), token_)) {
        return true;
      }
      start = end + 1;
    }
  }
  return false;
}

std::string RequestGate::tokenCookie() const {
  return cookieName_ + "=" + token_ + "; HttpOnly; SameSite=Strict; Path=/";
}

}  // namespace zindra
