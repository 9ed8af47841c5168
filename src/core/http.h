#pragma once
// The HTTP interface the engine's brains and sources talk through; the host
// implements it (libcurl), tests may run real loopback servers behind it.
#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cancel.h"

namespace zindra {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The most a single answer may bring. MCP tool results and model answers are
// JSON of at most a few megabytes (a page of comments, one chat reply); 32 MB
// leaves room for servers that pad generously while keeping a hostile or
// broken server from filling memory.
inline constexpr std::size_t defaultBodyLimit = std::size_t{32} << 20;

struct HttpRequest {
  std::string url;
  std::string method = "GET";
  HeaderList headers;                // sent in this order; repeated names allowed
  std::optional<std::string> body;   // absent: no body
  std::chrono::milliseconds timeout{60000};  // the whole exchange
  // The transfer is cut off as soon as the body grows past this many bytes.
  std::size_t maxBodyBytes = defaultBodyLimit;
};

struct HttpResponse {
  int status = 0;
  HeaderList headers;  // lower-case names, grouped by name in first-seen order
  std::string body;    // decoded to UTF-8 by the Content-Type charset
};

// A failed exchange; what() is the relay's error text (httpFailureText), such
// as "请求没能发出，或没有收到回复（error sending request for url (http://…)）",
// with any credentials in the address masked.
class HttpError : public std::runtime_error {
 public:
  enum class Cause { other, timeLimit, bodyLimit };
  explicit HttpError(const std::string& text, Cause cause = Cause::other) : std::runtime_error(text), cause_(cause) {}
  Cause cause() const { return cause_; }
  bool timedOut() const { return cause_ == Cause::timeLimit; }

 private:
  Cause cause_;
};

// The text of a failed exchange: a Chinese lead for the seller, then the
// HTTP client's own words in brackets, "{kind}" or "{kind} for url
// ({address})", the address's credentials masked and the address cut to its
// first 80 characters (with "…").
std::string httpFailureText(std::string_view kind, std::optional<std::string_view> url = std::nullopt);

// "32 MB" for a limit in bytes, as error texts name it.
std::string byteLimitText(std::size_t bytes);

// `text` with the user name and password of every address in it replaced by
// "***", so "http://user:secret@host/" reads "http://***@host/".
std::string maskUrlCredentials(std::string_view text);

// The host (and port) of an address, credentials left out; the address
// itself, masked, when it has no recognisable host.
std::string hostOfUrl(std::string_view url);

// How long a rate-limited or overloaded service (status 429 or 503) asks the
// caller to wait: its Retry-After in seconds or as an HTTP date. None for
// any other status, a missing or unreadable value, or a wait longer than
// `bound`, which the caller would rather report than sit through.
std::optional<std::chrono::milliseconds> retryAfter(const HttpResponse& response, std::chrono::milliseconds bound);

// The longest Retry-After a brain or source call waits out before its one
// repeat: well inside the 60 s limit of a call, and short enough that a user
// watching the progress line is not left wondering.
inline constexpr std::chrono::milliseconds retryAfterBound{20000};

// True when the status means the service is turning callers away for now.
inline bool isRateLimitStatus(int status) { return status == 429 || status == 503; }

// Sleeps `delay`, or less when `signal` fires; throws AbortError then.
void waitBeforeRetry(std::chrono::milliseconds delay, Signal signal);

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Any HTTP status is a result. Throws HttpError on failure and AbortError
  // when `signal` fires during the exchange.
  virtual HttpResponse fetch(const HttpRequest& request, Signal signal) = 0;
};

}  // namespace zindra
