#pragma once
// The way back into the page: scripts run in the web view's main world, on
// the GTK main loop whichever thread asks.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace zindra {

class PageChannel : public std::enable_shared_from_this<PageChannel> {
 public:
  explicit PageChannel(WebKitWebView* view);
  ~PageChannel();
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;

  // Safe from any thread. Scripts run in the order posted; once the view is
  // gone they are dropped.
  void post(std::string script);

  // Main loop only.
  void run(const std::string& script);

 private:
  static void forgetView(gpointer data, GObject* view);

  WebKitWebView* view_;  // main-loop state; null once the view is destroyed
};

}  // namespace zindra
