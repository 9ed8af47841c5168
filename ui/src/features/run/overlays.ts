// The window's three overlays; any of them may be open together.
import { signal } from "@preact/signals";

export function createOverlays() {
  return {
    logOpen: signal(false),
    historyOpen: signal(false),
    settingsOpen: signal(false),
  };
}

export type Overlays = ReturnType<typeof createOverlays>;
