import { beforeEach, describe, expect, it } from "vitest";
import { defaultSettings, loadSettings, normaliseCliName, saveSettings, settingsKey } from "./settings";

const storage = window.localStorage;

function store(value: unknown): void {
  storage.setItem(settingsKey, typeof value === "string" ? value : JSON.stringify(value));
}

describe("loading the settings record", () => {
  beforeEach(() => storage.clear());

  it.each([
    ["no item", undefined],
    ["an empty item", ""],
    ["text that is not JSON", "{country: MY"],
    ["a JSON list", "[1, 2]"],
    ["JSON null", "null"],
    ["a JSON number", "42"],
  ])("falls back to the defaults for %s", (_case, stored) => {
    if (stored !== undefined) store(stored);
    expect(loadSettings(storage)).toEqual(defaultSettings());
  });

  it("gives each load its own copy of the defaults", () => {
    const first = loadSettings(storage);
    first.country = "SG";
    expect(loadSettings(storage).country).toBe("MY");
  });

  it.each([
    ["cli", "cli"],
    ["CLI", "openrouter"],
    ["Cli", "openrouter"],
    ["openrouter", "openrouter"],
    ["claude", "openrouter"],
    [null, "openrouter"],
    [1, "openrouter"],
  ])("reads brainKind %j as %j", (stored, expected) => {
    store({ brainKind: stored });
    expect(loadSettings(storage).brainKind).toBe(expected);
  });

  it.each([
    ["grok", "grok"],
    ["claude", "claude"],
    ["codex", "codex"],
    ["gemini", null],
    ["Claude", null],
    [" codex", null],
    [7, null],
    [null, null],
  ])("reads preferredCli %j as %j", (stored, expected) => {
    store({ brainKind: "cli", preferredCli: stored });
    expect(loadSettings(storage).preferredCli).toBe(expected);
  });

  it.each([
    [undefined, 4],
    [1, 1],
    [8, 8],
    [3, 3],
    [0, 4],
    [9, 4],
    [2.5, 4],
    ["2", 4],
    [null, 4],
  ])("reads parallelCalls %j as %j", (stored, expected) => {
    store(stored === undefined ? {} : { parallelCalls: stored });
    expect(loadSettings(storage).parallelCalls).toBe(expected);
  });

  it("keeps the other stored members as they are and fills the missing ones", () => {
    store({ country: "SG", handsKind: "mock", customMcpUrl: "https://mcp.example/x", setupComplete: true });
    expect(loadSettings(storage)).toEqual({
      ...defaultSettings(),
      country: "SG",
      handsKind: "mock",
      customMcpUrl: "https://mcp.example/x",
      setupComplete: true,
    });
  });

  it("carries unknown members along and writes them back", () => {
    store({ openrouterModel: "~openai/gpt-mini-latest", futureFlag: { nested: [1, 2] } });
    const loaded = loadSettings(storage);
    expect(loaded.futureFlag).toEqual({ nested: [1, 2] });

    saveSettings(storage, { ...loaded, country: "SG" });
    const written = JSON.parse(storage.getItem(settingsKey) ?? "null");
    expect(written).toMatchObject({ country: "SG", openrouterModel: "~openai/gpt-mini-latest", futureFlag: { nested: [1, 2] } });
  });

  it("survives a restart in demo-data mode", () => {
    saveSettings(storage, { ...defaultSettings(), handsKind: "mock" });
    expect(loadSettings(storage).handsKind).toBe("mock");
  });

  it("replaces unreadable text with the defaults once written back", () => {
    store("not json at all");
    saveSettings(storage, loadSettings(storage));
    expect(JSON.parse(storage.getItem(settingsKey) ?? "null")).toEqual(defaultSettings());
  });

  it("works without any storage and ignores a storage that refuses writes", () => {
    expect(loadSettings(null)).toEqual(defaultSettings());
    const refusing = {
      getItem: () => {
        throw new Error("SecurityError");
      },
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
    };
    expect(loadSettings(refusing)).toEqual(defaultSettings());
    expect(() => saveSettings(refusing, defaultSettings())).not.toThrow();
  });
});

describe("normaliseCliName", () => {
  it.each([
    ["grok", "grok"],
    ["claude", "claude"],
    ["codex", "codex"],
    ["GROK", null],
    ["", null],
    [undefined, null],
    [{}, null],
  ])("%j gives %j", (value, expected) => {
    expect(normaliseCliName(value)).toBe(expected);
  });
});
