// What the main window hands to the first-run setup and the settings sheet:
// the host, the shared stores and the window's own operations.
import type { Host } from "../host/host";
import type { LogStore } from "./log/store";
import type { SettingsStore } from "./settings/store";
import type { SourceProbe } from "./source-probe/probe";

export interface WindowServices {
  host: Host;
  settings: SettingsStore;
  log: LogStore;
  probe: SourceProbe;
  // Reads the OpenRouter key and the CLI presence again and updates whether
  // a usable brain is configured.
  checkBrainReady(): Promise<void>;
}
