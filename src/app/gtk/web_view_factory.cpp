#include "app/gtk/web_view_factory.h"

#include <cstdlib>
#include <cstring>

#include "app/gtk/navigation_guard.h"
#include "app/gtk/ui_scheme.h"
#include "host/data_paths.h"

namespace zindra {

namespace {

bool developerToolsWanted() {
  const char* value = std::getenv("ZINDRA_DEVTOOLS");
  return value && std::strcmp(value, "1") == 0;
}

WebKitWebContext* createContext() {
  std::filesystem::path root = webViewDataDirectory();
  std::string data = (root / "data").string();
  std::string cache = (root / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // One page of our own: the smallest caches are plenty.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  registerUiScheme(context);
  return context;
}

WebKitSettings* createSettings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, developerToolsWanted());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // A page of text and forms draws fast enough on the CPU. Compositing on the
  // GPU would load the GL driver into the web process (70 MB more of it on a
  // software renderer) for no visible gain.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, FALSE);
  return settings;
}

}  // namespace

std::filesystem::path webViewDataDirectory() { return dataRoot() / "webview"; }

WebKitWebView* createInterfaceWebView() {
  WebKitWebContext* context = createContext();
  WebKitSettings* settings = createSettings();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                            "user-content-manager", content, nullptr));
  // The view holds its settings and content manager; the context it only
  // points to, so it is kept alive with the view.
  g_object_unref(content);
  g_object_unref(settings);
  g_object_set_data_full(G_OBJECT(view), "zindra-web-context", context, g_object_unref);
  guardNavigation(view);
  return view;
}

}  // namespace zindra
