/*
 * Carries calls from the page to a dispatcher and sends answers and engine events back as scripts.
 * A script message reaches receive, which parses it and dispatches it with a reply function from
 * replier. Replies and events both leave through the shared PageChannel, so worker threads never
 * touch the view themselves. A shared counter of unanswered calls decides at destruction whether
 * the dispatcher is destroyed or left running.
 */
#include "app/gtk/desktop_bridge.h"

#include <iostream>

#include "app/gtk/bridge_protocol.h"
#include "app/gtk/shell_commands.h"
#include "bridge/command_table.h"

namespace zindra {

namespace {

constexpr const char* handlerName = "zindra";

// The event callback holds its own reference to the channel, so an event raised after the bridge
// is gone still has a valid object to post to.
std::unique_ptr<Dispatcher> makeDispatcher(const std::shared_ptr<PageChannel>& channel, CommandTable shell) {
  return std::make_unique<Dispatcher>(commandTable(FrontDoor{
      .writesFiles = true,
      .engineEvents = [channel](const std::string& name, const Json& payload) {
        channel->post(eventScript(name, payload));
      },
      .own = std::move(shell),
  }));
}

}  // namespace

DesktopBridge::DesktopBridge(GtkWindow* window, WebKitWebView* view, std::function<void()> uiReady)
    : channel_(std::make_shared<PageChannel>(view)),
      dispatcher_(makeDispatcher(channel_, shellCommands(window, std::move(uiReady)))),
      contentManager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(view)))) {
  // Connected before registering, so that no message can slip in between.
  messageHandler_ = g_signal_connect(contentManager_, "script-message-received::zindra",
                                     G_CALLBACK(&DesktopBridge::onScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler(contentManager_, handlerName);
}

DesktopBridge::~DesktopBridge() {
  webkit_user_content_manager_unregister_script_message_handler(contentManager_, handlerName);
  g_signal_handler_disconnect(contentManager_, messageHandler_);
  g_object_unref(contentManager_);
  // Joining a research run or a CLI call could take minutes; the user has
  // closed the window, so such work ends with the process instead.
  if (abandonedWork()) (void)dispatcher_.release();
}

void DesktopBridge::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) {
    std::cerr << "zindra: ignored a bridge message that is not a JSON text\n";
    return;
  }
  // The string is newly allocated for the caller, hence the g_free once receive has parsed it.
  char* text = jsc_value_to_string(value);
  static_cast<DesktopBridge*>(self)->receive(text);
  g_free(text);
}

// Counts the call before it is dispatched and uncounts it after its answer is posted. The returned
// function captures the channel, counter and id rather than the bridge, because an abandoned call
// may answer after the bridge is destroyed.
ReplyFn DesktopBridge::replier(const Json& id) {
  inFlight_->fetch_add(1);
  return [channel = channel_, inFlight = inFlight_, id](CommandOutcome outcome) {
    channel->post(replyScript(id, outcome));
    inFlight->fetch_sub(1);
  };
}

void DesktopBridge::receive(const std::string& text) {
  std::string problem;
  std::optional<BridgeCall> call = parseBridgeCall(text, problem);
  if (!call) {
    std::cerr << "zindra: 页面发来的消息没法回复，已忽略（" << problem << "）\n";
    return;
  }
  dispatcher_->dispatch(call->cmd, call->args, replier(call->id));
}

}  // namespace zindra
