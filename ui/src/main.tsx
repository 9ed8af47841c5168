import { render } from "preact";
import { browserStorage } from "./features/settings/settings";
import { createWindowModel } from "./app/window";
import { createBridge } from "./host/bridge";
import { createHost, type Host } from "./host/host";
import { detectTransport } from "./host/transport";
import { App } from "./views/shell/App";
import { afterNextPaint } from "./wait";
import { loadWebFonts } from "./web-fonts";

// Tells the native side the window is ready (its start-up check and the
// start-up figures wait for this) once the start-up has put the window's
// first content on screen: the newest run's report, or the empty window. Then
// fetches the web fonts.
function announceReady(host: Host, started: Promise<void>): void {
  const send = () => {
    loadWebFonts(document, __WEB_FONT_STYLESHEET__);
    host.uiReady().catch(() => {
      // Nothing to show the user: the window works without the notice.
    });
  };
  started.then(send, send);
}

const host = createHost(createBridge(detectTransport(window)), {
  document,
  open: (url, target, features) => window.open(url, target, features),
});

const root = document.getElementById("root");
if (root) {
  const model = createWindowModel(host, browserStorage(), { painted: () => afterNextPaint() });
  render(<App model={model} />, root);
  announceReady(host, model.started());
}
