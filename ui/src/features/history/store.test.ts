import { describe, expect, it } from "vitest";
import { createLogStore } from "../log/store";
import { createFakeNative } from "../run/fake-native";
import { writeArchive } from "./archive";
import { session } from "./fixtures";
import { createHistoryStore } from "./store";

function setup() {
  const native = createFakeNative();
  const log = createLogStore();
  const history = createHistoryStore(native.host, log, () => 42);
  const lines = () => log.entries.value.map((entry) => [entry.level, entry.message]);
  return { native, log, history, lines };
}

describe("the history store", () => {
  it("loads the stored runs, dropping the unreadable ones", async () => {
    const { native, history } = setup();
    native.handle("load_archive", () => writeArchive([{ savedAt: 1, session: session("a") }]).replace("]", ',{"x":1}]'));
    expect((await history.load())?.map((run) => run.session.id)).toEqual(["a"]);
    expect(history.runs.value).toHaveLength(1);
  });

  it("logs a failed read and starts empty", async () => {
    const { native, history, lines } = setup();
    native.handle("load_archive", () => {
      throw new Error("Permission denied");
    });
    expect(await history.load()).toBeNull();
    expect(lines()).toEqual([["error", "读本地历史失败：Permission denied"]]);
  });

  it("writes the whole list after each change, in order, and keeps it in memory when a write fails", async () => {
    const { native, history, lines } = setup();
    let refuse = false;
    native.handle("save_archive", () => {
      if (refuse) throw new Error("No space left on device");
      return null;
    });
    await Promise.all([history.record(session("a")), history.record(session("b"))]);
    const written = native.calls("save_archive").map((call) => JSON.parse(call.args.contents as string).length);
    expect(written).toEqual([1, 2]);

    refuse = true;
    await history.record(session("c"));
    await history.remove("a");
    expect(history.runs.value.map((run) => run.session.id)).toEqual(["c", "b"]);
    expect(history.runs.value[0]?.savedAt).toBe(42);
    expect(lines()).toEqual([
      ["error", "这场研究没写入本地历史：No space left on device"],
      ["error", "No space left on device"],
    ]);
  });
});
