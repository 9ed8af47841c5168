#pragma once
// The HTTP interface the engine's brains and sources talk through; the host
// implements it (libcurl), tests may run real loopback servers behind it.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/cancel.h"

namespace zindra {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string url;
  std::string method = "GET";
  HeaderList headers;                // sent in this order; repeated names allowed
  std::optional<std::string> body;   // absent: no body
  std::chrono::milliseconds timeout{60000};  // the whole exchange
};

struct HttpResponse {
  int status = 0;
  HeaderList headers;  // lower-case names, grouped by name in first-seen order
  std::string body;    // decoded to UTF-8 by the Content-Type charset
};

// A failed exchange; what() is the relay's error text, such as
// "error sending request for url (http://…)".
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Any HTTP status is a result. Throws HttpError on failure and AbortError
  // when `signal` fires during the exchange.
  virtual HttpResponse fetch(const HttpRequest& request, Signal signal) = 0;
};

}  // namespace zindra
