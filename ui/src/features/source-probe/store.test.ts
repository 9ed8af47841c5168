import { describe, expect, it } from "vitest";
import { createLogStore } from "../log/store";
import { createFakeNative, demoSourceProbe } from "../../testing/fake-native";
import { deferred, type Deferred } from "../../testing/deferred";
import { defaultSettings, type UiSettings } from "../settings/settings";
import { createSourceProbe } from "./store";

function setup(settings: Partial<UiSettings> = {}) {
  const native = createFakeNative();
  const log = createLogStore();
  const probe = createSourceProbe(native.host, () => ({ ...defaultSettings(), ...settings }), log);
  const lines = () => log.entries.value.map((entry) => [entry.level, entry.message]);
  const sources = () => native.calls("probe_source").map((call) => call.args.source);
  return { native, probe, lines, sources };
}

const tikhubProbe = {
  ok: false,
  sourceId: "tikhub",
  toolCount: 2,
  findings: [
    { capability: "searchWithRegion", ok: true, detail: "搜视频：search_video" },
    { capability: "commentsPaged", ok: false, detail: "没找到评论工具。" },
    { capability: "videoDetail", ok: false, detail: "没找到详情工具。" },
  ],
};

describe("the data-source probe", () => {
  it.each([
    ["the settings' own kind", undefined, undefined, { handsKind: "tikhub" as const }, { kind: "tikhub" }],
    ["a typed TikHub key, trimmed", "tikhub" as const, { apiKey: "  tk-1 " }, {}, { kind: "tikhub", apiKey: "tk-1" }],
    ["a blank typed key: the stored one", "tikhub" as const, { apiKey: "   " }, {}, { kind: "tikhub" }],
    [
      "a custom server with typed authorisation",
      "custom" as const,
      { authorization: " Bearer x " },
      { customMcpUrl: "http://127.0.0.1:9/mcp" },
      { kind: "custom", url: "http://127.0.0.1:9/mcp", authorization: "Bearer x" },
    ],
    ["the demo source", "mock" as const, { apiKey: "ignored" }, {}, { kind: "mock" }],
  ])("probes %s", async (_case, kind, keys, settings, expected) => {
    const { probe, sources } = setup(settings);
    await probe.run(kind, keys);
    expect(sources()).toEqual([expected]);
  });

  it("answers null when usable, logging the kind and each finding", async () => {
    const { probe, lines } = setup();
    expect(await probe.run("mock")).toBeNull();
    expect(probe.result.value).toEqual(demoSourceProbe);
    expect(lines()).toEqual([
      ["info", "探测数据源：mock"],
      ["ok", "演示源：按地区搜视频"],
    ]);
  });

  it("answers the failed findings' details when the source is not usable", async () => {
    const { native, probe, lines } = setup();
    native.handle("probe_source", () => tikhubProbe);
    expect(await probe.run("tikhub")).toEqual({ text: "没找到评论工具。 没找到详情工具。", tone: "error" });
    expect(probe.result.value?.ok).toBe(false);
    expect(lines().slice(1)).toEqual([
      ["ok", "搜视频：search_video"],
      ["error", "没找到评论工具。"],
      ["error", "没找到详情工具。"],
    ]);
  });

  it("clears the result on a failure, answers its message, and is probing only meanwhile", async () => {
    const { native, probe, lines } = setup();
    await probe.run("mock");
    let during = false;
    native.handle("probe_source", () => {
      during = probe.probing.value;
      throw new Error("缺少 TikHub Key");
    });
    expect(await probe.run("tikhub")).toEqual({ text: "缺少 TikHub Key", tone: "error" });
    expect(during).toBe(true);
    expect(probe.probing.value).toBe(false);
    expect(probe.result.value).toBeNull();
    expect(lines().slice(-1)[0]).toEqual(["error", "缺少 TikHub Key"]);
  });

  it.each([
    ["its answer", (late: Deferred<unknown>) => late.resolve(tikhubProbe), { text: "已有新的探测。", tone: "info" }],
    ["its failure", (late: Deferred<unknown>) => late.reject(new Error("研究已中止。")), { text: "研究已中止。", tone: "error" }],
  ])("runs under a run id, and a newer probe stops the one under way, which tells %s late and changes nothing", async (_case, arrive, told) => {
    const { native, probe, lines } = setup();
    const hanging = deferred<unknown>();
    native.handle("probe_source", () => hanging.promise);
    const first = probe.run("tikhub");
    native.handle("probe_source", () => demoSourceProbe);
    const second = probe.run("mock");
    const [firstRun, secondRun] = native.calls("probe_source").map((call) => call.args.runId);
    expect(typeof firstRun).toBe("string");
    expect(secondRun).not.toBe(firstRun);
    expect(native.calls("abort_run").map((call) => call.args.runId)).toEqual([firstRun]);

    expect(await second).toBeNull();
    arrive(hanging);
    expect(await first).toEqual(told);
    expect(probe.result.value).toEqual(demoSourceProbe);
    expect(probe.probing.value).toBe(false);
    expect(lines().filter(([level]) => level === "error")).toEqual([]);
  });
});
