#pragma once
// The host's HTTP client over libcurl. Every call builds its own transfer (no
// connection, cookie or cache is shared), follows up to 10 redirects, checks
// certificates against the system's trust store and honours the proxy
// environment variables. Failures read "{kind} for url ({address})".
#include "core/http.h"

namespace zindra {

class CurlHttpClient : public HttpClient {
 public:
  // Sends the request exactly as given, adding only User-Agent "Zindra/0.1.0"
  // and Accept "*/*" when the caller passes none. Any status is a result; the
  // body is decoded by its Content-Type charset. A fired `signal` aborts the
  // transfer at once with AbortError.
  HttpResponse fetch(const HttpRequest& request, Signal signal) override;
};

}  // namespace zindra
