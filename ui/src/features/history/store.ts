// The history as one signal, loaded once and written back after each change.
import { signal, type ReadonlySignal } from "@preact/signals";
import { failureText } from "../../failure";
import type { Host } from "../../host/host";
import type { ResearchSession } from "../../model/records";
import type { LogStore } from "../log/store";
import { deleteRun, insertRun, readArchive, writeArchive, type SavedRun } from "./archive";

export interface HistoryStore {
  // Always the latest list, so quick successive changes build on each other.
  readonly runs: ReadonlySignal<SavedRun[]>;
  // The stored list, or null when it could not be read (logged).
  load(): Promise<SavedRun[] | null>;
  record(session: ResearchSession): Promise<void>;
  remove(sessionId: string): Promise<void>;
}

export function createHistoryStore(host: Host, log: LogStore, now: () => number = Date.now): HistoryStore {
  const runs = signal<SavedRun[]>([]);
  // Writes go out one after another, so the last list written is the last
  // list made even where the transport could reorder requests.
  let writing: Promise<unknown> = Promise.resolve();

  const save = (list: SavedRun[], failurePrefix: string): Promise<void> => {
    const write = writing.then(() => host.call("save_archive", { contents: writeArchive(list) }));
    writing = write.catch(() => {});
    return write.then(
      () => {},
      (failure: unknown) => log.add("error", failurePrefix + failureText(failure)),
    );
  };

  return {
    runs,
    async load() {
      try {
        const list = readArchive(await host.call("load_archive", {}));
        runs.value = list;
        return list;
      } catch (failure) {
        log.add("error", `读本地历史失败：${failureText(failure)}`);
        return null;
      }
    },
    record(session) {
      runs.value = insertRun(runs.value, session, now());
      return save(runs.value, "这场研究没写入本地历史：");
    },
    remove(sessionId) {
      runs.value = deleteRun(runs.value, sessionId);
      return save(runs.value, "");
    },
  };
}
