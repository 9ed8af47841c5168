/*
 * Notes whether settings were already in local storage when the page began loading, and reads that
 * note back later. The recorder must be added before the interface is loaded, as it runs at
 * document start.
 */
#include "app/gtk/start_check.h"

namespace zindra {

namespace {

// Access to localStorage can itself throw, which counts as nothing stored.
constexpr const char* recordScript =
    "try { window.__zindraSettingsAtStart = localStorage.getItem('zindra.ui.settings') !== null; }"
    " catch (e) { window.__zindraSettingsAtStart = false; }";

// The strict comparison yields false, not undefined, if the recorder never ran.
constexpr const char* readScript = "window.__zindraSettingsAtStart === true";

}  // namespace

void recordStoredSettingsAtStart(WebKitUserContentManager* content) {
  WebKitUserScript* script = webkit_user_script_new(recordScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void readStoredSettingsAtStart(WebKitWebView* view, std::function<void(bool stored)> done) {
  // Kept on the heap until the asynchronous evaluation completes, then deleted after its single
  // call.
  auto* pending = new std::function<void(bool)>(std::move(done));
  webkit_web_view_evaluate_javascript(
      view, readScript, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* callback = static_cast<std::function<void(bool)>*>(data);
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        // A failed evaluation gives a null value and is reported as not stored.
        bool stored = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        (*callback)(stored);
        delete callback;
      },
      pending);
}

}  // namespace zindra
