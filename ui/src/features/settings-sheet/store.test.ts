import { describe, expect, it, vi } from "vitest";
import type { CliPresence, ProbeResult } from "../../model/engine";
import type { UiSettings } from "../settings/settings";
import { createFakeWindow, flush } from "../../testing/fake-window";
import { createSheetStore } from "./store";

const claudeOnly: CliPresence = { grok: false, claude: true, codex: false };
const probedOk: ProbeResult = { ok: true, sourceId: "tikhub", findings: [], toolCount: 3 };

async function open(initial: Partial<UiSettings>, stored: Record<string, string> = {}, lastProbe: ProbeResult | null = null) {
  const fake = createFakeWindow({ setupComplete: true, ...initial }, stored);
  fake.probeResult.value = lastProbe;
  const onClose = vi.fn();
  const store = createSheetStore(fake.services, onClose);
  store.open();
  fake.presence.resolve(claudeOnly);
  await flush();
  const settings = () => fake.services.settings.settings.value;
  return { fake, store, onClose, settings };
}

function typeTikhub(store: Awaited<ReturnType<typeof open>>["store"], text: string) {
  const field = document.createElement("input");
  field.value = text;
  (store.keys.tikhubField as { current: HTMLInputElement | null }).current = field;
  store.keys.typeTikhub(text);
}

describe("the settings sheet", () => {
  it("reads the keys and the CLIs together before it can save", async () => {
    const fake = createFakeWindow({}, { openrouter_key: "sk-or-1" });
    const store = createSheetStore(fake.services, vi.fn());
    store.open();
    await flush();
    expect(store.secretsLoaded.value).toBe(false);
    fake.presence.resolve(claudeOnly);
    await flush();
    expect(store.secretsLoaded.value).toBe(true);
    expect(store.brain.openrouterText.value).toBe("sk-or-1");
    expect(store.brain.presence.value).toEqual(claudeOnly);
  });

  it("saves a stored TikHub key without a new test when the window's last probe was ok", async () => {
    const { fake, store, onClose } = await open({ handsKind: "tikhub" }, { openrouter_key: "sk-or-1", tikhub_key: " th-1 " }, probedOk);
    expect(store.keys.testState.value).toBe("ok");
    await store.save();
    expect(store.message.value).toBeNull();
    expect(onClose).toHaveBeenCalledOnce();
    expect(fake.checkBrainReady).toHaveBeenCalledOnce();
    expect(fake.writes).toEqual([
      ["openrouter_key", "sk-or-1"],
      ["tikhub_key", "th-1"],
    ]);
  });

  it("saves the keys without any test in demo-data mode", async () => {
    const { fake, store, onClose } = await open({ handsKind: "mock" }, { openrouter_key: "sk-or-1" });
    await store.save();
    expect(onClose).toHaveBeenCalledOnce();
    expect(fake.probeRuns).toEqual([]);
    expect(fake.writes).toEqual([["openrouter_key", "sk-or-1"]]);
  });

  it("leaves the window in demo-data mode after 改用演示数据 and 取消, writing no key", async () => {
    const { fake, store, onClose, settings } = await open({ handsKind: "tikhub" }, { openrouter_key: "sk-or-1" });
    store.useDemoData(true);
    store.cancel();
    expect(settings().handsKind).toBe("mock");
    expect(onClose).toHaveBeenCalledOnce();
    expect(fake.checkBrainReady).toHaveBeenCalledOnce();
    expect(fake.writes).toEqual([]);
  });

  it("asks for a test again after switching to a custom server and back", async () => {
    const { store, onClose } = await open({ handsKind: "tikhub" }, { openrouter_key: "sk-or-1" });
    typeTikhub(store, "th-1");
    await store.test();
    expect(store.keys.testState.value).toBe("ok");
    store.changeSource({ handsKind: "custom" });
    store.changeSource({ handsKind: "tikhub" });
    expect(store.keys.testState.value).toBe("idle");
    await store.save();
    expect(store.message.value).toEqual({ text: "先点测试连接。通了再保存。", tone: "error" });
    expect(onClose).not.toHaveBeenCalled();
  });

  it("tests the settings' own source with the typed keys", async () => {
    const { fake, store } = await open({ handsKind: "tikhub" });
    typeTikhub(store, "  th-typed\n");
    fake.probeAnswer.next = { text: "TikHub Key 无效。", tone: "error" };
    await store.test();
    expect(fake.probeRuns).toEqual([[undefined, { apiKey: "th-typed", authorization: "" }]]);
    expect(store.keys.testState.value).toBe("fail");
    expect(store.message.value).toEqual({ text: "TikHub Key 无效。", tone: "error" });
  });

  it.each([
    ["OpenRouter without a key", { brainKind: "openrouter" }, {}, null, "先贴 OpenRouter Key。"],
    ["a CLI that is not installed and no other", { brainKind: "cli", preferredCli: "codex", handsKind: "mock" }, {}, { grok: false, claude: false, codex: false }, "没有可用的本机 CLI，请选 OpenRouter。"],
  ] as const)("refuses to save %s", async (_case, initial, stored, presence, message) => {
    const fake = createFakeWindow(initial, stored);
    const onClose = vi.fn();
    const store = createSheetStore(fake.services, onClose);
    store.open();
    fake.presence.resolve(presence ?? claudeOnly);
    await flush();
    await store.save();
    expect(store.message.value).toEqual({ text: message, tone: "error" });
    expect(onClose).not.toHaveBeenCalled();
    expect(fake.writes).toEqual([]);
  });

  it("falls back to the installed CLI, checks it, and keeps the sheet open when the check fails", async () => {
    const { fake, store, onClose, settings } = await open({ brainKind: "cli", preferredCli: "codex", handsKind: "mock" });
    fake.probeCli.mockRejectedValueOnce(new Error("boom"));
    await store.save();
    expect(fake.probeCli).toHaveBeenCalledWith("claude");
    expect(store.message.value).toEqual({ text: "出了点问题：boom", tone: "error" });
    expect(onClose).not.toHaveBeenCalled();
    await store.save();
    expect(settings()).toMatchObject({ brainKind: "cli", preferredCli: "claude" });
    expect(onClose).toHaveBeenCalledOnce();
  });
});
