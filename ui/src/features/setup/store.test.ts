import { describe, expect, it, vi } from "vitest";
import type { CliPresence } from "../../model/engine";
import type { UiSettings } from "../settings/settings";
import { createFakeWindow, flush } from "../../testing/fake-window";
import { createSetupStore } from "./store";

const claudeAndCodex: CliPresence = { grok: false, claude: true, codex: true };
const none: CliPresence = { grok: false, claude: false, codex: false };

async function open(initial: Partial<UiSettings> = {}, stored: Record<string, string> = {}) {
  const fake = createFakeWindow(initial, stored);
  const onFinish = vi.fn();
  const store = createSetupStore(fake.services, onFinish);
  store.start();
  await flush();
  const settings = () => fake.services.settings.settings.value;
  const logLines = () => fake.services.log.entries.value.map((entry) => entry.message);
  return { fake, store, onFinish, settings, logLines };
}

// The source step with a TikHub field holding `text`, as the user left it.
function tikhubField(store: Awaited<ReturnType<typeof open>>["store"], text: string) {
  const field = document.createElement("input");
  field.value = text;
  (store.keys.tikhubField as { current: HTMLInputElement | null }).current = field;
  store.keys.typeTikhub(text);
  return field;
}

describe("the brain step", () => {
  it.each([
    ["Claude Code and Codex", claudeAndCodex, "cli", "claude"],
    ["all three", { grok: true, claude: true, codex: true }, "cli", "grok"],
    ["only Codex", { grok: false, claude: false, codex: true }, "cli", "codex"],
    ["no CLI", none, "openrouter", null],
  ] as const)("with %s found chooses %s %s by itself", async (_case, presence, brainKind, preferredCli) => {
    const { fake, store, settings } = await open();
    store.toBrain();
    expect(store.brain.presence.value).toBeNull();
    fake.presence.resolve(presence);
    await flush();
    expect(store.brain.presence.value).toEqual(presence);
    expect(settings()).toMatchObject({ brainKind, preferredCli });
  });

  it("keeps OpenRouter when the user picks it while the scan still runs", async () => {
    const { fake, store, settings } = await open();
    store.toBrain();
    store.brain.chooseBrain("openrouter", null);
    fake.presence.resolve(claudeAndCodex);
    await flush();
    expect(settings()).toMatchObject({ brainKind: "openrouter", preferredCli: null });
  });

  it("stays on the step with the CLI's own message when its version check fails", async () => {
    const { fake, store } = await open();
    store.toBrain();
    fake.presence.resolve(claudeAndCodex);
    await flush();
    fake.probeCli.mockRejectedValueOnce(new Error("x"));
    await store.continueToSource();
    expect(fake.probeCli).toHaveBeenCalledWith("claude");
    expect(store.message.value).toEqual({ text: "出了点问题：x", tone: "error" });
    expect(store.step.value).toBe("brain");
    expect(store.busy.value).toBe(false);
    expect(fake.writes).toEqual([]);
  });

  it("checks the CLI, logs it and saves the keys on the way to the data step", async () => {
    const { fake, store, settings, logLines } = await open({}, { openrouter_key: "sk-or-old", tikhub_key: "th-stored" });
    store.toBrain();
    fake.presence.resolve(claudeAndCodex);
    await flush();
    store.brain.chooseBrain("cli", "codex");
    store.brain.typeOpenrouter("");
    await store.continueToSource();
    expect(store.step.value).toBe("source");
    expect(settings()).toMatchObject({ brainKind: "cli", preferredCli: "codex" });
    expect(logLines()).toEqual(["本机 Codex 可用", "已选用本机 Codex"]);
    // The emptied OpenRouter field forgets the stored key; the rest is kept.
    expect(fake.writes).toEqual([
      ["openrouter_key", ""],
      ["tikhub_key", "th-stored"],
    ]);
  });

  it.each([
    ["OpenRouter without a key", "openrouter", null, none, "  ", "先贴 OpenRouter Key。"],
    ["a CLI when none is installed", "cli", "claude", none, "", "没有可用的本机 CLI，请选 OpenRouter。"],
  ] as const)("refuses %s", async (_case, brainKind, cli, presence, key, error) => {
    const { fake, store } = await open();
    store.toBrain();
    fake.presence.resolve(presence);
    await flush();
    store.brain.chooseBrain(brainKind, cli);
    store.brain.typeOpenrouter(key);
    await store.continueToSource();
    expect(store.message.value).toEqual({ text: error, tone: "error" });
    expect(store.step.value).toBe("brain");
    expect(fake.writes).toEqual([]);
  });

  it("writes the OpenRouter key trimmed and logs it", async () => {
    const { fake, store, logLines } = await open();
    store.toBrain();
    fake.presence.resolve(none);
    await flush();
    store.brain.typeOpenrouter("  sk-or-v1-abc\n");
    await store.continueToSource();
    expect(fake.writes).toEqual([["openrouter_key", "sk-or-v1-abc"]]);
    expect(logLines()).toEqual(["已保存 OpenRouter Key"]);
  });
});

describe("the demo shortcut", () => {
  it("switches to demo data through the window's probe and finishes without writing keys", async () => {
    const { fake, store, onFinish, settings, logLines } = await open({ brainKind: "cli", preferredCli: "codex" });
    await store.demo();
    expect(fake.probeRuns).toEqual([["mock", undefined]]);
    expect(settings()).toMatchObject({ handsKind: "mock", brainKind: "cli", preferredCli: "codex" });
    expect(logLines()).toEqual(["已切换演示数据（内置假样本，不是 TikTok）"]);
    expect(onFinish).toHaveBeenCalledOnce();
    expect(fake.writes).toEqual([]);
  });

  it("stays with the probe's message when the demo source fails", async () => {
    const { fake, store, onFinish } = await open();
    fake.probeAnswer.next = { text: "演示数据打不开", tone: "error" };
    await store.demo();
    expect(store.message.value).toEqual({ text: "演示数据打不开", tone: "error" });
    expect(onFinish).not.toHaveBeenCalled();
    expect(store.busy.value).toBe(false);
  });
});

describe("the data step", () => {
  it("restores a passed test when the key is changed and changed back", async () => {
    const { fake, store } = await open();
    tikhubField(store, "th-key");
    await store.test();
    expect(fake.probeRuns).toEqual([["tikhub", { apiKey: "th-key", authorization: "" }]]);
    expect(store.keys.testState.value).toBe("ok");
    store.keys.typeTikhub("th-ke");
    expect(store.keys.testState.value).toBe("idle");
    store.keys.typeTikhub("th-key ");
    expect(store.keys.testState.value).toBe("ok");
    expect(fake.probeRuns).toHaveLength(1);
  });

  it("asks for a new test after the custom address changes", async () => {
    const { store, onFinish } = await open({ handsKind: "custom", customMcpUrl: "http://127.0.0.1:1/mcp" });
    await store.test();
    expect(store.keys.testState.value).toBe("ok");
    store.changeSource({ customMcpUrl: "http://127.0.0.1:2/mcp" });
    expect(store.keys.testState.value).toBe("idle");
    await store.finish(false);
    expect(store.message.value).toEqual({ text: "先点测试连接。通了再完成。", tone: "error" });
    expect(onFinish).not.toHaveBeenCalled();
  });

  it.each([
    ["a TikHub key never tested", "th-key", null, "先点测试连接。通了再完成。"],
    ["an empty TikHub field", "   ", null, "没读到 Key。点一下输入框，重新粘贴一次。"],
    ["a refused key", "th-bad", "TikHub Key 无效。", "先点测试连接。通了再完成。"],
  ])("refuses to finish with %s", async (_case, text, refusal, error) => {
    const { fake, store, onFinish } = await open({}, { tikhub_key: "th-stored" });
    tikhubField(store, text);
    if (refusal) {
      fake.probeAnswer.next = { text: refusal, tone: "error" };
      await store.test();
      expect(store.keys.testState.value).toBe("fail");
      expect(store.message.value).toEqual({ text: refusal, tone: "error" });
    }
    await store.finish(false);
    expect(store.message.value).toEqual({ text: error, tone: "error" });
    expect(onFinish).not.toHaveBeenCalled();
    expect(fake.writes).toEqual([]);
    expect(fake.secrets.get("tikhub_key")).toBe("th-stored");
  });

  it("refuses a test without a key or an address", async () => {
    const tikhub = await open();
    tikhubField(tikhub.store, "");
    await tikhub.store.test();
    expect(tikhub.store.message.value).toEqual({ text: "先贴 TikHub API Key。", tone: "error" });
    const custom = await open({ handsKind: "custom", customMcpUrl: "  " });
    await custom.store.test();
    expect(custom.store.message.value).toEqual({ text: "先填自定义 MCP 地址。", tone: "error" });
    expect([...tikhub.fake.probeRuns, ...custom.fake.probeRuns]).toEqual([]);
  });

  it("saves an untested key with demo data and finishes in demo-data mode", async () => {
    const { fake, store, onFinish, settings } = await open({}, { openrouter_key: "sk-or-1" });
    tikhubField(store, " th-typed ");
    await store.finish(true);
    expect(settings().handsKind).toBe("mock");
    expect(fake.writes).toEqual([
      ["openrouter_key", "sk-or-1"],
      ["tikhub_key", "th-typed"],
    ]);
    expect(onFinish).toHaveBeenCalledOnce();
    expect(fake.probeRuns).toEqual([]);
  });

  it("keeps a stored TikHub key when a custom server is tested and saved", async () => {
    const { fake, store, onFinish } = await open(
      { handsKind: "custom", customMcpUrl: "http://127.0.0.1:1/mcp" },
      { tikhub_key: "th-stored" },
    );
    const auth = document.createElement("input");
    auth.value = " Bearer t0k ";
    (store.keys.authorizationField as { current: HTMLInputElement | null }).current = auth;
    await store.test();
    expect(fake.probeRuns).toEqual([["custom", { apiKey: "th-stored", authorization: "Bearer t0k" }]]);
    await store.finish(false);
    expect(onFinish).toHaveBeenCalledOnce();
    expect(fake.secrets.get("tikhub_key")).toBe("th-stored");
    expect(fake.secrets.get("custom_mcp_auth")).toBe("Bearer t0k");
  });
});
