// The data-source half of the setup's second step and of the settings
// sheet's "数据" tab: the key fields, the advanced choice of a custom server,
// and changes of source, each of which voids an earlier connection test.
import { signal, type ReadonlySignal } from "@preact/signals";
import type { UiSettings } from "../settings/settings";
import type { SettingsStore } from "../settings/store";
import { createSourceKeys, type SourceKeys } from "./source-keys";

export interface SourceFormParts {
  readonly keys: SourceKeys;
  readonly advanced: ReadonlySignal<boolean>;
  changeSource(patch: Partial<UiSettings>): void;
  showAdvanced(on: boolean): void;
}

// What the data-source form shows and acts on; the setup and the sheet each
// add their own connection test, which reports in their own message line.
export interface SourceFormStore extends SourceFormParts {
  test(): Promise<void>;
}

export function createSourceFormParts(settings: SettingsStore, advancedAtStart: boolean): SourceFormParts {
  const keys = createSourceKeys(settings.settings);
  const advanced = signal(advancedAtStart);
  return {
    keys,
    advanced,
    changeSource(patch) {
      keys.resetTest();
      settings.update(patch);
    },
    showAdvanced(on) {
      advanced.value = on;
    },
  };
}
