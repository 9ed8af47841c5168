/*
 * Turns the text of an address into the form libcurl's URL parser gives back, or throws HttpError.
 * The text is first cleaned as a browser would, then parsed, and only then are scheme and host
 * checked, so the error for a wrong scheme can quote the normalised address.
 */
#include "host/request_url.h"

#include <curl/curl.h>

#include <memory>
#include <new>

#include "core/http.h"

namespace zindra {

namespace {

bool isC0OrSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Bytes a URL may not carry raw, escaped the way a browser escapes them in a
// path or query.
bool needsEscape(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`';
}

std::string browserCleaned(std::string_view url) {
  while (!url.empty() && isC0OrSpace(url.front())) url.remove_prefix(1);
  while (!url.empty() && isC0OrSpace(url.back())) url.remove_suffix(1);

  std::size_t schemeEnd = url.find("://");
  std::size_t hostEnd = schemeEnd == std::string_view::npos ? 0 : url.find_first_of("/?#", schemeEnd + 3);
  if (hostEnd == std::string_view::npos) hostEnd = url.size();

  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (std::size_t i = 0; i < url.size(); ++i) {
    char c = url[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    auto byte = static_cast<unsigned char>(c);
    // '%' is not among the escaped bytes, so escapes already present are not escaped twice.
    if (i >= hostEnd && needsEscape(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string takeCurlString(char* text) {
  std::string out = text ? text : "";
  curl_free(text);
  return out;
}

}  // namespace

std::string normaliseRequestUrl(std::string_view url) {
  std::string cleaned = browserCleaned(url);
  // c_str() would end at a NUL and cut the address short. Those at the ends are trimmed and those
  // after the host are %00 by now.
  if (cleaned.find('\0') != std::string::npos) throw HttpError(httpFailureText("builder error"));

  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  if (!parsed) throw std::bad_alloc();
  // The flag lets schemes libcurl does not support through the parser, so they reach the check
  // below.
  if (curl_url_set(parsed.get(), CURLUPART_URL, cleaned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    throw HttpError(httpFailureText("builder error"));
  }
  char* text = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
    throw HttpError(httpFailureText("builder error"));
  }
  std::string normalised = takeCurlString(text);

  char* scheme = nullptr;
  char* host = nullptr;
  bool schemeKnown = curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  std::string schemeText = takeCurlString(scheme);
  bool hostKnown = curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
  std::string hostText = takeCurlString(host);
  // Both strings have been copied and freed by now, so throwing here leaks nothing.
  if (!schemeKnown || (schemeText != "http" && schemeText != "https") || !hostKnown || hostText.empty()) {
    throw HttpError(httpFailureText("builder error", normalised));
  }
  return normalised;
}

}  // namespace zindra
