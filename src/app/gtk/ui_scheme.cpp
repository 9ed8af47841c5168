#include "app/gtk/ui_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "app/content_policy.h"
#include "app/gtk/ui_origin.h"
#include "app/ui_assets.h"

namespace zindra {

namespace {

void refuse(WebKitURISchemeRequest* request, const char* uri) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not part of the application: %s", uri);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serveUiRequest(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<std::string> path = uiPathOf(uri);
  if (!path) {
    refuse(request, uri);
    return;
  }
  const UiAsset& asset = resolveUiAsset(*path);
  // The bytes live as long as the process, so the stream borrows them.
  const std::string& bytes = uiAssetBytes(asset);
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes.size()));

  std::string contentType(asset.contentType);
  std::string mediaType = contentType.substr(0, contentType.find(';'));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, mediaType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
  soup_message_headers_replace(headers, "Content-Security-Policy", contentSecurityPolicy.c_str());
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_replace(headers, "Referrer-Policy", "no-referrer");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers

  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void registerUiScheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, uiScheme, serveUiRequest, nullptr, nullptr);
  // Not registered as "local": WebKit then treats the page's own module
  // script as a cross-origin load and refuses it. Web pages cannot reach the
  // scheme anyway, since the view never leaves the private origin.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, uiScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, uiScheme);
}

}  // namespace zindra
