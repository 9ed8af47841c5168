#pragma once
// What ZINDRA_SMOKE=1 reports besides the start-up time: whether the
// interface's settings were already in local storage when the page started,
// i.e. whether they survived the previous start.
#include <webkit2/webkit2.h>

#include <functional>

namespace zindra {

// Records, before any of the page's own scripts run, whether local storage
// holds the interface's settings.
void recordStoredSettingsAtStart(WebKitUserContentManager* content);

// Reads back what was recorded; `done` gets false when nothing was.
void readStoredSettingsAtStart(WebKitWebView* view, std::function<void(bool stored)> done);

}  // namespace zindra
