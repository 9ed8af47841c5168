/*
 * Runs a request through its own curl client and turns the answer into JSON.
 */
#include "host/http_fetch.h"

#include "host/curl_http_client.h"

namespace zindra {

HttpResponse relayFetch(HttpRequest request, Signal signal) {
  // Overrides whatever limit the caller set.
  request.maxBodyBytes = relayBodyLimit;
  CurlHttpClient client;
  return client.fetch(request, signal);
}

Json toJson(HttpResponse response) {
  Json headers = Json::array();
  // Pairs rather than object keys, so repeated names such as Set-Cookie survive in order.
  for (const auto& [name, value] : response.headers) headers.push_back(Json::array({name, value}));
  Json out = Json::object();
  out["status"] = response.status;
  out["headers"] = std::move(headers);
  out["body"] = std::move(response.body);
  return out;
}

}  // namespace zindra
