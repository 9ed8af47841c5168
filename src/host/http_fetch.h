#pragma once
// The `http_fetch` command: the interface's HTTP requests, performed natively.
#include "core/http.h"
#include "core/json.h"

namespace zindra {

// The most an answer relayed for the interface may bring: the same cap as
// the engine's own calls, as the interface makes the same kinds of calls.
inline constexpr std::size_t relayBodyLimit = defaultBodyLimit;

// Performs one request with a fresh client; any HTTP status is a result. A
// body past relayBodyLimit ends the transfer at once with an HttpError
// naming the limit. Throws HttpError with the relay's error text, AbortError
// when `signal` fires.
HttpResponse relayFetch(HttpRequest request, Signal signal);

// The command's result: {"status", "headers": [[name, value], …], "body"};
// the body is moved, not copied.
Json toJson(HttpResponse response);

}  // namespace zindra
