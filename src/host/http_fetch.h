#pragma once
// The `http_fetch` command: the interface's HTTP requests, performed natively.
#include "core/http.h"
#include "core/json.h"

namespace zindra {

// Performs one request with a fresh client; any HTTP status is a result.
// Throws HttpError with the relay's error text, AbortError when `signal` fires.
HttpResponse relayFetch(const HttpRequest& request, Signal signal);

// The command's result: {"status", "headers": [[name, value], …], "body"}.
Json toJson(const HttpResponse& response);

}  // namespace zindra
