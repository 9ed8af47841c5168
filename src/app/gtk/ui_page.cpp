/*
 * Writes the policy into the embedded index page and loads the result from memory.
 */
#include "app/gtk/ui_page.h"

#include <string>

#include "app/content_policy.h"
#include "app/gtk/ui_origin.h"
#include "app/ui_assets.h"

namespace zindra {

void loadInterface(WebKitWebView* view) {
  const std::string page = withPolicyMeta(uiAssetBytes(resolveUiAsset("/index.html")));
  // Copies the text, because `page` ends with this function.
  GBytes* bytes = g_bytes_new(page.data(), page.size());
  webkit_web_view_load_bytes(view, bytes, "text/html", "UTF-8", uiStartUri);
  g_bytes_unref(bytes);
}

}  // namespace zindra
