import { describe, expect, it } from "vitest";
import { settingsKey } from "./settings";
import { createSettingsStore } from "./store";

function memoryStorage() {
  const items = new Map<string, string>();
  let writes = 0;
  return {
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => {
      writes += 1;
      items.set(key, value);
    },
    writes: () => writes,
    stored: () => JSON.parse(items.get(settingsKey) ?? "null"),
  };
}

describe("the settings store", () => {
  it("writes the record at load and after each real change, keeping unknown members", () => {
    const storage = memoryStorage();
    storage.setItem(settingsKey, JSON.stringify({ country: "SG", futureMember: 7 }));
    const store = createSettingsStore(storage);
    expect(storage.writes()).toBe(2);
    store.update({ country: "SG" });
    expect(storage.writes()).toBe(2);
    store.update({ handsKind: "mock" });
    expect(storage.writes()).toBe(3);
    expect(storage.stored()).toMatchObject({ country: "SG", handsKind: "mock", futureMember: 7 });
    expect(store.settings.value.handsKind).toBe("mock");
  });
});
