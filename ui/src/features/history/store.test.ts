import { describe, expect, it } from "vitest";
import { createLogStore } from "../log/store";
import { createFakeNative } from "../../testing/fake-native";
import { deferred } from "../../testing/deferred";
import { runView } from "../../testing/run-fixtures";
import { createHistoryStore } from "./store";

function setup() {
  const native = createFakeNative();
  const log = createLogStore();
  const history = createHistoryStore(native.host, log);
  const lines = () => log.entries.value.map((entry) => [entry.level, entry.message]);
  const ids = () => history.runs.value.map((row) => row.id);
  return { native, log, history, lines, ids };
}

describe("the history store", () => {
  it("loads the native rows and logs the history's notices", async () => {
    const { native, history, lines, ids } = setup();
    native.record(runView("a"));
    native.record(runView("b", { demo: true }));
    native.handle("list_runs", () => ({
      runs: native.history.map((view) => ({ ...view, incomplete: false, videoCount: 3 })),
      version: 1,
      notices: ["从 archive.json 导入了 2 场研究；文件原样留着。"],
    }));
    expect(await history.load()).toBe(true);
    expect(ids()).toEqual(["b", "a"]);
    expect(history.runs.value[0]).toMatchObject({ demo: true, videoCount: 3 });
    expect(lines()).toEqual([["info", "从 archive.json 导入了 2 场研究；文件原样留着。"]]);
  });

  it("logs a failed read and keeps the rows it had", async () => {
    const { native, history, lines, ids } = setup();
    native.record(runView("a"));
    await history.load();
    native.handle("list_runs", () => {
      throw new Error("database is locked");
    });
    expect(await history.load()).toBe(false);
    expect(ids()).toEqual(["a"]);
    expect(lines()).toEqual([["error", "读本地历史失败：database is locked"]]);
  });

  it("puts a recorded run on top at once; one the history refused is only logged", async () => {
    const { native, history, lines, ids } = setup();
    native.record(runView("a"));
    await history.load();
    const answer = deferred<unknown>();
    native.handle("list_runs", () => answer.promise);
    const recorded = history.recorded(runView("b"));
    expect(ids()).toEqual(["b", "a"]);
    answer.resolve({ runs: [], version: 9, notices: [] });
    await recorded;
    expect(ids()).toEqual([]);

    await history.recorded(runView("c", { recordError: "没写入本地历史：磁盘已满" }));
    expect(ids()).toEqual([]);
    expect(lines()).toEqual([["error", "没写入本地历史：磁盘已满"]]);
  });

  it("reads again only when the native version moved, and one read at a time", async () => {
    const { native, history, ids } = setup();
    await history.load();
    await history.refreshIfChanged();
    expect(native.calls("list_runs")).toHaveLength(1);

    // Another window recorded a run.
    native.record(runView("elsewhere"));
    await history.refreshIfChanged();
    expect(ids()).toEqual(["elsewhere"]);
    expect(native.calls("list_runs")).toHaveLength(2);

    const slow = deferred<unknown>();
    native.handle("list_runs", () => slow.promise);
    const first = history.load();
    const second = history.load();
    await history.refreshIfChanged();
    expect(native.calls("list_runs")).toHaveLength(3);
    slow.resolve({ runs: [], version: 5, notices: [] });
    await Promise.all([first, second]);
    // The second load asked again once the first had its answer.
    expect(native.calls("list_runs")).toHaveLength(4);
  });

  it("deletes through the native side and shows what remains", async () => {
    const { native, history, ids, lines } = setup();
    native.record(runView("a"));
    native.record(runView("b"));
    await history.load();
    await history.remove("a");
    expect(native.calls("delete_run")[0]?.args).toEqual({ id: "a" });
    expect(ids()).toEqual(["b"]);
    native.handle("delete_run", () => {
      throw new Error("没删掉这场研究：数据文件夹只读");
    });
    await history.remove("b");
    expect(ids()).toEqual(["b"]);
    expect(lines()).toEqual([["error", "没删掉这场研究：数据文件夹只读"]]);
  });

  it("never shows again a run being deleted from rows read while its delete was under way", async () => {
    const { native, history, ids } = setup();
    native.record(runView("a"));
    native.record(runView("b"));
    await history.load();
    // Two deletes in a row: the first one's read back goes out while the
    // second is still under way, and its rows still hold "a".
    const second = deferred<null>();
    const firstDone = history.remove("b");
    native.handle("delete_run", async (args) => {
      await second.promise;
      native.history.splice(0, native.history.length, ...native.history.filter((view) => view.id !== args.id));
      return null;
    });
    const secondDone = history.remove("a");
    await firstDone;
    expect(ids()).toEqual([]);
    second.resolve(null);
    await secondDone;
    expect(ids()).toEqual([]);
  });
});
