// The user's choices that are not secret, kept in the web view's local
// storage as one JSON record and replaced whole on every change.
import type { CliKind } from "../../model/engine";
import type { Country } from "../../model/records";

export type BrainKind = "openrouter" | "cli";
export type HandsKind = "tikhub" | "custom" | "mock";

export interface UiSettings {
  country: Country;
  brainKind: BrainKind;
  preferredCli: CliKind | null;
  openrouterModel: string;
  handsKind: HandsKind;
  customMcpUrl: string;
  setupComplete: boolean;
  // "同时请求": how many calls a research keeps in flight at once, at the
  // data source and at the model alike (1 = one after another).
  parallelCalls: number;
  // Members this version does not know are carried along and written back.
  [other: string]: unknown;
}

export const settingsKey = "zindra.ui.settings";

export const defaultParallelCalls = 4;
export const maxParallelCalls = 8;

export interface SettingsStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function defaultSettings(): UiSettings {
  return {
    country: "MY",
    brainKind: "openrouter",
    preferredCli: null,
    openrouterModel: "",
    handsKind: "tikhub",
    customMcpUrl: "",
    setupComplete: false,
    parallelCalls: defaultParallelCalls,
  };
}

export function normaliseCliName(value: unknown): CliKind | null {
  return value === "grok" || value === "claude" || value === "codex" ? value : null;
}

// A whole number from 1 to maxParallelCalls, else the default: the native
// side refuses anything else.
export function normaliseParallelCalls(value: unknown): number {
  return Number.isInteger(value) && (value as number) >= 1 && (value as number) <= maxParallelCalls
    ? (value as number)
    : defaultParallelCalls;
}

export function isDemoDataMode(settings: UiSettings): boolean {
  return settings.handsKind === "mock";
}

// Some web views refuse local storage outright (a private scheme without
// storage, a locked-down profile); settings then live for this start only.
export function browserStorage(): SettingsStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function readStored(storage: SettingsStorage | null): Record<string, unknown> | null {
  let text: string | null = null;
  try {
    text = storage?.getItem(settingsKey) ?? null;
  } catch {
    return null;
  }
  if (!text) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return null;
  return parsed as Record<string, unknown>;
}

export function loadSettings(storage: SettingsStorage | null): UiSettings {
  const stored = readStored(storage);
  if (!stored) return defaultSettings();
  // Other members are taken as stored; only the brain choice and the number
  // of calls at once are forced back to known values, because a wrong one
  // would point the run at nothing or have it refused.
  return {
    ...defaultSettings(),
    ...stored,
    brainKind: stored.brainKind === "cli" ? "cli" : "openrouter",
    preferredCli: normaliseCliName(stored.preferredCli),
    parallelCalls: normaliseParallelCalls(stored.parallelCalls),
  } as UiSettings;
}

export function saveSettings(storage: SettingsStorage | null, settings: UiSettings): void {
  try {
    storage?.setItem(settingsKey, JSON.stringify(settings));
  } catch {
    // Storage full or refused: the record stays current in memory and the
    // next change tries again.
  }
}
