#include "app/gtk/page_channel.h"

#include <iostream>

namespace zindra {

namespace {

struct PostedScript {
  std::shared_ptr<PageChannel> channel;
  std::string script;
};

void reportFailure(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) {
    // The page is gone or not ready; its pending call is lost with it.
    std::cerr << "zindra: could not answer the page: " << error->message << "\n";
    g_error_free(error);
  }
}

}  // namespace

PageChannel::PageChannel(WebKitWebView* view) : view_(view) {
  g_object_weak_ref(G_OBJECT(view_), &PageChannel::forgetView, this);
}

PageChannel::~PageChannel() {
  if (view_) g_object_weak_unref(G_OBJECT(view_), &PageChannel::forgetView, this);
}

void PageChannel::forgetView(gpointer data, GObject*) { static_cast<PageChannel*>(data)->view_ = nullptr; }

void PageChannel::post(std::string script) {
  // g_idle_add, not g_main_context_invoke: the latter would run the script
  // on the calling worker whenever the main loop happens not to own the
  // context (before it starts, after it ends).
  auto* posted = new PostedScript{shared_from_this(), std::move(script)};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<PostedScript*>(data);
        job->channel->run(job->script);
        return G_SOURCE_REMOVE;
      },
      posted, [](gpointer data) { delete static_cast<PostedScript*>(data); });
}

void PageChannel::run(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, reportFailure, nullptr);
}

}  // namespace zindra
