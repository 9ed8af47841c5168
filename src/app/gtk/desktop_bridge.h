#pragma once
// The command bridge of the desktop window: script messages from the page in,
// replies and engine events back as scripts.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/gtk/page_channel.h"
#include "bridge/dispatcher.h"

namespace zindra {

class DesktopBridge {
 public:
  // Listens on the "zindra" message handler of `view`'s content manager.
  DesktopBridge(GtkWindow* window, WebKitWebView* view, std::function<void()> uiReady);
  // Waits for the dispatcher's threads only when no call is in flight; work
  // still running is abandoned (see abandonedWork).
  ~DesktopBridge();
  DesktopBridge(const DesktopBridge&) = delete;
  DesktopBridge& operator=(const DesktopBridge&) = delete;

  // True when calls were still running as the window went away: their
  // threads are left to the end of the process.
  bool abandonedWork() const { return inFlight_->load() > 0; }

 private:
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  void receive(const std::string& text);
  // Answers on the main loop, whichever thread the outcome comes from.
  ReplyFn replier(const Json& id);

  std::shared_ptr<PageChannel> channel_;
  std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
  std::unique_ptr<Dispatcher> dispatcher_;
  WebKitUserContentManager* contentManager_;
  gulong messageHandler_ = 0;
};

}  // namespace zindra
