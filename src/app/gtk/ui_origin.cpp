/*
 * Decides which addresses belong to the interface and which may leave it. Each public function
 * parses its text afresh through parseUri and judges the parts, not the raw string; text that does
 * not parse gets false or no path.
 */
#include "app/gtk/ui_origin.h"

#include <glib.h>

#include <memory>

namespace zindra {

namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr parseUri(std::string_view text) {
  std::string owned(text);
  // Keeps the path's escapes, so that uiPathOf decodes them exactly once: "%2520" ends as "%20",
  // not as a space.
  return UriPtr(g_uri_parse(owned.c_str(), G_URI_FLAGS_ENCODED_PATH, nullptr));
}

bool schemeIs(GUri* uri, const char* scheme) { return g_ascii_strcasecmp(g_uri_get_scheme(uri), scheme) == 0; }

bool hostIs(GUri* uri, const char* host) {
  const char* actual = g_uri_get_host(uri);
  return actual && g_ascii_strcasecmp(actual, host) == 0;
}

bool onUiOrigin(GUri* uri) {
  return schemeIs(uri, uiScheme) && hostIs(uri, "app") && g_uri_get_port(uri) == -1 && !g_uri_get_userinfo(uri);
}

}  // namespace

bool isUiOrigin(std::string_view uri) {
  UriPtr parsed = parseUri(uri);
  return parsed && onUiOrigin(parsed.get());
}

std::optional<std::string> uiPathOf(std::string_view uri) {
  UriPtr parsed = parseUri(uri);
  if (!parsed || !onUiOrigin(parsed.get())) return std::nullopt;
  const char* encoded = g_uri_get_path(parsed.get());
  std::unique_ptr<char, decltype(&g_free)> path(g_uri_unescape_string(encoded, nullptr), g_free);
  // An escaped NUL (or an invalid escape) names no file.
  if (!path) return std::nullopt;
  std::string result = path.get();
  if (result.empty() || result.front() != '/') result.insert(result.begin(), '/');
  return result;
}

bool isWebUrl(std::string_view url) {
  // GUri lets a space or a control character through in the host; no address
  // worth opening has one.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  UriPtr parsed = parseUri(url);
  if (!parsed) return false;
  const char* host = g_uri_get_host(parsed.get());
  return (schemeIs(parsed.get(), "http") || schemeIs(parsed.get(), "https")) && host && *host;
}

}  // namespace zindra
