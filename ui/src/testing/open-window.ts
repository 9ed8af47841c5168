// For tests: the main window's stores over the real bridge, the test playing
// the native side.
import { vi } from "vitest";
import { createWindowModel } from "../app/window";
import { settingsKey, type UiSettings } from "../features/settings/settings";
import type { WordPack } from "../model/records";
import { createFakeNative } from "./fake-native";
import { runView } from "./run-fixtures";

export const expanded: WordPack = {
  input: "空气炸锅",
  country: "MY",
  terms: [
    { term: "空气炸锅", lang: "zh", kept: true },
    { term: "air fryer", lang: "en", kept: true },
    { term: "penggoreng udara", lang: "ms", kept: true },
  ],
};

export function memoryStorage(settings: Partial<UiSettings>) {
  const items = new Map([[settingsKey, JSON.stringify({ setupComplete: true, ...settings })]]);
  return {
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    stored: () => JSON.parse(items.get(settingsKey) ?? "{}") as UiSettings,
  };
}

// The window's stores over the real bridge, the test playing the native side:
// the expansion answers the pack above, the research a run made from the pack
// it was given, recorded in the native history.
export async function openWindow(settings: Partial<UiSettings> = { handsKind: "mock" }, secrets: Record<string, string> = {}) {
  const native = createFakeNative();
  native.handle("get_secret", (args) => secrets[args.key as string] ?? null);
  native.handle("expand_word_pack", () => expanded);
  native.handle("run_research", (args) =>
    native.record(
      runView("research_1", {
        keyword: (args.wordPack as WordPack).input,
        country: args.country as "MY",
        wordPack: args.wordPack as WordPack,
        demo: true,
      }),
    ),
  );
  const storage = memoryStorage(settings);
  const model = createWindowModel(native.host, storage);
  await model.start();
  await vi.advanceTimersByTimeAsync(0);
  const lines = () => model.log.entries.value.map((entry) => entry.message);
  const errors = () => model.log.entries.value.filter((entry) => entry.level === "error").map((entry) => entry.message);
  return { native, model, run: model.run, followUp: model.followUp, session: model.session, storage, lines, errors };
}

// The window above with two stored runs, "new" on top of "old" (风扇, SG).
export async function openWindowWithHistory() {
  const opened = await openWindow();
  opened.native.record(runView("old", { keyword: "风扇", country: "SG" }));
  opened.native.record(runView("new"));
  await opened.model.history.load();
  return opened;
}
