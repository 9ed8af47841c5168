// The settings as one signal: every view that reads it redraws on a change,
// and every change is written to local storage at once.
import { signal, type ReadonlySignal } from "@preact/signals";
import { loadSettings, saveSettings, type SettingsStorage, type UiSettings } from "./settings";

export interface SettingsStore {
  readonly settings: ReadonlySignal<UiSettings>;
  // Merges the patch; a patch that changes nothing writes nothing.
  update(patch: Partial<UiSettings>): void;
}

export function createSettingsStore(storage: SettingsStorage | null): SettingsStore {
  const settings = signal(loadSettings(storage));
  // Written right after loading, so a broken record is replaced at once.
  saveSettings(storage, settings.value);
  return {
    settings,
    update(patch) {
      const current = settings.value;
      const changed = Object.entries(patch).some(([key, value]) => current[key] !== value);
      if (!changed) return;
      settings.value = { ...current, ...patch };
      saveSettings(storage, settings.value);
    },
  };
}
