#include "app/gtk/system_browser.h"

#include <gio/gio.h>

#include <stdexcept>

#include "app/gtk/ui_origin.h"
#include "host/key_variables.h"

namespace zindra {

void openInSystemBrowser(const std::string& url) {
  if (!isWebUrl(url)) throw std::runtime_error("只能在浏览器里打开 http 或 https 链接。");
  // The keys handed to this process for scripts are no business of the
  // browser, nor of anything the desktop starts through it.
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const std::string& name : keyVariables) g_app_launch_context_unsetenv(context, name.c_str());
  GError* error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(url.c_str(), context, &error);
  g_object_unref(context);
  if (!launched) {
    std::string reason = error ? error->message : "unknown failure";
    g_clear_error(&error);
    throw std::runtime_error("没能打开浏览器：" + reason);
  }
}

}  // namespace zindra
