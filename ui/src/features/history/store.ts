// The drawer's rows, as the native history lists them. The history itself
// lives on the native side; this store holds only the rows and follows
// changes, its own and those another window or `zindra serve` makes.
import { signal, type ReadonlySignal } from "@preact/signals";
import { failureText } from "../../failure";
import type { Host } from "../../host/host";
import type { RunList, RunRow, RunView } from "../../model/engine";
import type { LogStore } from "../log/store";

export interface HistoryStore {
  readonly runs: ReadonlySignal<RunRow[]>;
  // Reads the rows; false when they could not be read (logged).
  load(): Promise<boolean>;
  // The start-up's read, before any other: the rows, and the newest run's
  // view with them (null when there is none, or it did not come with them).
  loadWithNewest(): Promise<RunView | null>;
  // A run just recorded goes to the top at once; the native list follows.
  // One the history could not take is logged.
  recorded(view: RunView): Promise<void>;
  remove(id: string): Promise<void>;
  // Reads the rows again when the history changed since the last read.
  refreshIfChanged(): Promise<void>;
}

export function rowOf(view: RunView): RunRow {
  return {
    id: view.id,
    savedAt: view.savedAt,
    keyword: view.keyword,
    country: view.country,
    demo: view.demo,
    incomplete: view.report.incomplete,
    videoCount: view.report.stats.videoCount,
  };
}

export function createHistoryStore(host: Host, log: LogStore): HistoryStore {
  const runs = signal<RunRow[]>([]);
  let version: number | null = null;
  // Reads go out one at a time: an answer never overtakes a later one.
  let reading: Promise<boolean> | null = null;
  let again = false;

  // Deletes under way, and a count of every start and end of one: rows read
  // while one was under way may still hold its run, and are not shown (the
  // read that follows the delete is).
  let deleting = 0;
  let deleteEvents = 0;

  const readOnce = async (withNewest = false): Promise<RunList | null> => {
    const asOf = deleteEvents;
    const clear = deleting === 0;
    try {
      const list = await host.call("list_runs", withNewest ? { withNewest } : {});
      if (clear && asOf === deleteEvents) {
        runs.value = list.runs;
        version = list.version;
      }
      for (const notice of list.notices) log.add("info", notice);
      return list;
    } catch (failure) {
      log.add("error", `读本地历史失败：${failureText(failure)}`);
      return null;
    }
  };

  const load = (): Promise<boolean> => {
    if (reading) {
      again = true;
      return reading;
    }
    reading = (async () => {
      let ok = (await readOnce()) !== null;
      while (again) {
        again = false;
        ok = (await readOnce()) !== null;
      }
      reading = null;
      return ok;
    })();
    return reading;
  };

  return {
    runs,
    load,
    async loadWithNewest() {
      let newest: RunView | null = null;
      reading = readOnce(true).then((list) => {
        newest = list?.newest ?? null;
        reading = null;
        return list !== null;
      });
      await reading;
      if (again) {
        again = false;
        await load();
      }
      return newest;
    },
    async recorded(view) {
      if (view.recordError) {
        log.add("error", view.recordError);
        return;
      }
      runs.value = [rowOf(view), ...runs.value.filter((row) => row.id !== view.id)];
      await load();
    },
    async remove(id) {
      runs.value = runs.value.filter((row) => row.id !== id);
      deleting += 1;
      deleteEvents += 1;
      try {
        await host.call("delete_run", { id });
      } catch (failure) {
        log.add("error", failureText(failure));
      } finally {
        deleting -= 1;
        deleteEvents += 1;
      }
      await load();
    },
    async refreshIfChanged() {
      if (reading) return;
      try {
        const now = await host.call("history_version", {});
        if (now !== version) await load();
      } catch {
        // The next check asks again; the rows on show stay meanwhile.
      }
    },
  };
}
