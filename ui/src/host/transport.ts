import { BrowserTransport, dropLaunchToken } from "./browser";
import { DesktopTransport, desktopHandlerOf } from "./desktop";
import type { EventListener } from "./event-hub";

export type TransportKind = "desktop" | "browser";

// How commands and events travel between the UI and the native side. Only
// bridge.ts talks to a transport; everything else goes through the bridge.
export interface Transport {
  readonly kind: TransportKind;
  // Resolves with the command's value or fails with a CommandError.
  call(command: string, args: object): Promise<unknown>;
  // Returns the function that stops listening.
  subscribe(event: string, listener: EventListener): () => void;
}

// Chosen once at start-up and kept: the desktop window exposes its script
// message handler before any page script runs; anywhere else the page was
// served by `zindra serve`.
export function detectTransport(win: Window): Transport {
  const handler = desktopHandlerOf(win);
  if (handler) return new DesktopTransport(handler, win);
  dropLaunchToken(win);
  return new BrowserTransport({
    fetch: win.fetch.bind(win),
    openEvents: () => new EventSource("/api/events"),
  });
}
