import { render } from "preact";
import { browserStorage } from "./features/settings/settings";
import { createWindowModel } from "./features/run/window";
import { createBridge } from "./host/bridge";
import { createHost, type Host } from "./host/host";
import { detectTransport } from "./host/transport";
import { App } from "./views/shell/App";
import { loadWebFonts } from "./web-fonts";

// Tells the native side the first frame is on screen (its start-up check
// waits for this), then fetches the web fonts. Animation frames may never
// come in a hidden or offscreen view, so a timer stands in for them there.
function announceReady(host: Host): void {
  let sent = false;
  const send = () => {
    if (sent) return;
    sent = true;
    loadWebFonts(document, __WEB_FONT_STYLESHEET__);
    host.uiReady().catch(() => {
      // Nothing to show the user: the window works without the notice.
    });
  };
  requestAnimationFrame(() => setTimeout(send, 0));
  setTimeout(send, 500);
}

const host = createHost(createBridge(detectTransport(window)), {
  document,
  open: (url, target, features) => window.open(url, target, features),
});

const root = document.getElementById("root");
if (root) {
  render(<App model={createWindowModel(host, browserStorage())} />, root);
  announceReady(host);
}
