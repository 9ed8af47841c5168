import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { checksWaitMs, createWindowModel } from "../../app/window";
import { deferred } from "../../testing/deferred";
import { rowOf } from "../history/store";
import { createSetupStore } from "../setup/store";
import { createFakeNative, demoSourceProbe } from "../../testing/fake-native";
import { memoryStorage, openWindowWithHistory } from "../../testing/open-window";
import { runView } from "../../testing/run-fixtures";

describe("saving and saved runs", () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_700_000_000_000 }));
  afterEach(() => vi.useRealTimers());

  it("saves the brief under the current market's name; a cancelled dialog changes nothing", async () => {
    const { native, model, run, lines, session } = await openWindowWithHistory();
    await session.openSaved(model.history.runs.value[0]!);
    model.settings.update({ country: "SG" });
    native.handle("save_markdown", () => null);
    await session.save();
    const status = run.statusText.value;
    native.handle("save_markdown", (args) => `/home/u/${args.name as string}`);
    await session.save();
    expect(native.calls("save_markdown").map((call) => call.args)).toEqual([
      { name: "Zindra-SG-词new.md", contents: "# new" },
      { name: "Zindra-SG-词new.md", contents: "# new" },
    ]);
    expect(status).toBe("本地历史 · 追问不重新搜");
    expect(run.statusText.value).toBe("已保存");
    expect(lines().slice(-1)[0]).toBe("已保存 /home/u/Zindra-SG-词new.md");
  });

  it("opens a saved run with its market, pack and keyword, and closes the drawer", async () => {
    const { native, model, run, session } = await openWindowWithHistory();
    model.overlays.historyOpen.value = true;
    await session.openSaved(model.history.runs.value[1]!);
    expect(native.calls("open_run").map((call) => call.args)).toEqual([{ id: "old" }]);
    expect(session.shown.value?.report.verdict).toBe("old");
    expect(model.settings.settings.value.country).toBe("SG");
    expect(run.query.value).toBe("风扇");
    expect(run.wordPack.value?.input).toBe("风扇");
    expect(model.overlays.historyOpen.value).toBe(false);
    native.record(runView("demo", { demo: true }));
    await model.history.load();
    await session.openSaved(model.history.runs.value[0]!);
    expect(run.statusText.value).toBe("本地历史 · 演示数据 · 追问不重新搜");
  });

  it("keeps the drawer open and the run on show when a run has gone meanwhile", async () => {
    const { native, model, errors, session } = await openWindowWithHistory();
    await session.openSaved(model.history.runs.value[1]!);
    model.overlays.historyOpen.value = true;
    const gone = model.history.runs.value[0]!;
    native.history.splice(0, 1);
    await session.openSaved(gone);
    await vi.advanceTimersByTimeAsync(0);
    expect(session.shown.value?.id).toBe("old");
    expect(model.overlays.historyOpen.value).toBe(true);
    expect(errors()).toEqual(["本地历史里没有这场研究了（可能已删掉，或被挤出最近 30 场）。"]);
    expect(model.history.runs.value.map((row) => row.id)).toEqual(["old"]);
  });

  it("opens on the newest stored run at start-up", async () => {
    const native = createFakeNative();
    native.record(runView("a"));
    native.record(runView("b", { keyword: "风扇", country: "SG" }));
    const model = createWindowModel(native.host, memoryStorage({}));
    await model.start();
    expect(model.session.shown.value?.id).toBe("b");
    expect(model.run.query.value).toBe("风扇");
    expect(model.run.statusText.value).toBe("本地历史 · 追问不重新搜");
    expect(model.settings.settings.value.country).toBe("SG");
    model.dispose();
  });

  it.each([
    ["a history that answers at once", 0],
    ["a first start importing a large archive", 5000],
  ])(
    "starts the brain check and the source probe after the newest run is painted, with %s no later than the wait",
    async (_, listingMs) => {
      const native = createFakeNative();
      native.record(runView("a"));
      const listing = deferred<void>();
      native.handle("list_runs", async (args) => {
        await listing.promise;
        return { runs: native.history.map(rowOf), version: 1, notices: [], newest: args.withNewest ? native.history[0] : undefined };
      });
      const painted = deferred<void>();
      const model = createWindowModel(native.host, memoryStorage({ handsKind: "mock" }), {
        painted: () => painted.promise,
      });
      let startedYet = false;
      void model.started().then(() => (startedYet = true));
      const started = model.start();
      const checks = () => native.sent.filter((sent) => ["get_secret", "detect_clis", "probe_source"].includes(sent.cmd));
      if (listingMs === 0) listing.resolve();
      await vi.advanceTimersByTimeAsync(0);
      if (listingMs === 0) {
        expect(native.sent[0]).toMatchObject({ cmd: "list_runs", args: { withNewest: true } });
        expect(model.session.shown.value?.id).toBe("a");
        expect(checks()).toEqual([]);
        expect(startedYet).toBe(false);
        painted.resolve();
        await vi.advanceTimersByTimeAsync(0);
        expect(checks()).toHaveLength(3);
        expect(startedYet).toBe(true);
      } else {
        expect(checks()).toEqual([]);
        await vi.advanceTimersByTimeAsync(checksWaitMs);
        expect(checks()).toHaveLength(3);
        expect(model.session.shown.value).toBeNull();
        listing.resolve();
        painted.resolve();
        await vi.advanceTimersByTimeAsync(0);
      }
      await started;
      expect(model.session.shown.value?.id).toBe("a");
      expect(native.calls("open_run")).toEqual([]);
      model.dispose();
    },
  );

  it("opens the newest run by itself when it did not come with the rows, and says when it will not open", async () => {
    const native = createFakeNative();
    native.record(runView("a"));
    native.handle("list_runs", () => ({ runs: native.history.map(rowOf), version: 1, notices: [] }));
    const model = createWindowModel(native.host, memoryStorage({}));
    await model.start();
    expect(native.calls("open_run").map((call) => call.args)).toEqual([{ id: "a" }]);
    expect(model.session.shown.value?.id).toBe("a");
    model.dispose();

    native.handle("open_run", () => {
      throw new Error("本地历史里没有这场研究了（可能已删掉，或被挤出最近 30 场）。");
    });
    const again = createWindowModel(native.host, memoryStorage({}));
    await again.start();
    expect(again.session.shown.value).toBeNull();
    expect(again.log.entries.value.map((entry) => entry.message)).toContain(
      "打不开上次的研究：本地历史里没有这场研究了（可能已删掉，或被挤出最近 30 场）。",
    );
    again.dispose();
  });

  it("lets the setup's demo choice made before the start-up's checks began finish the setup", async () => {
    const native = createFakeNative();
    const listing = deferred<void>();
    native.handle("list_runs", async () => {
      await listing.promise;
      return { runs: [], version: 0, notices: [] };
    });
    const probed = deferred<void>();
    native.handle("probe_source", async () => {
      await probed.promise;
      return demoSourceProbe;
    });
    const model = createWindowModel(native.host, memoryStorage({ setupComplete: false }));
    const started = model.start();
    const setup = createSetupStore(model.services, () => void model.finishSetup());
    const chosen = setup.demo();
    await vi.advanceTimersByTimeAsync(checksWaitMs);
    probed.resolve();
    await chosen;
    listing.resolve();
    await started;
    expect(model.settings.settings.value.setupComplete).toBe(true);
    expect(native.calls("probe_source")).toHaveLength(1);
    setup.dispose();
    model.dispose();
  });
});
