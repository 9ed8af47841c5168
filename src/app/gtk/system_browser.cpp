#include "app/gtk/system_browser.h"

#include <gio/gio.h>

#include <stdexcept>

#include "app/gtk/ui_origin.h"

namespace zindra {

void openInSystemBrowser(const std::string& url) {
  if (!isWebUrl(url)) throw std::runtime_error("只能在浏览器里打开 http 或 https 链接。");
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string reason = error ? error->message : "unknown failure";
    g_clear_error(&error);
    throw std::runtime_error("没能打开浏览器：" + reason);
  }
}

}  // namespace zindra
