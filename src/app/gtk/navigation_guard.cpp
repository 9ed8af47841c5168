/*
 * Answers WebKit's policy question for each navigation: load it in the view, or refuse it and
 * perhaps pass the address to the system browser.
 */
#include "app/gtk/navigation_guard.h"

#include <exception>
#include <iostream>
#include <string>

#include "app/gtk/system_browser.h"
#include "app/gtk/ui_origin.h"

namespace zindra {

namespace {

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Responses must be handled first, since their decision object is not the navigation kind that
  // the cast below expects.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  std::string uri = webkit_uri_request_get_uri(request);

  // A new-window request fails this test even for the private origin, so it is refused too.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isUiOrigin(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (isWebUrl(uri) && webkit_navigation_action_is_user_gesture(action)) {
    // An exception must not unwind through the C frames of the signal emission.
    try {
      openInSystemBrowser(uri);
    } catch (const std::exception& e) {
      std::cerr << "zindra: " << e.what() << "\n";
    }
  }
  return TRUE;
}

}  // namespace

void guardNavigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
}

}  // namespace zindra
