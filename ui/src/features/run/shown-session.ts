// The session on show: a finished run, a saved run opened from the history,
// or the newest one at start-up; and saving its brief. The session itself
// stays on the native side; this is its report and what the window needs to
// act on it.
import { batch, signal } from "@preact/signals";
import { failureText } from "../../failure";
import type { Host } from "../../host/host";
import type { RunRow, RunView } from "../../model/engine";
import type { HistoryStore } from "../history/store";
import type { LogStore } from "../log/store";
import type { SettingsStore } from "../settings/store";
import type { RunActivity } from "./activity";

export interface ShownSessionDeps {
  host: Host;
  settings: SettingsStore;
  log: LogStore;
  history: HistoryStore;
  activity: RunActivity;
  closeHistoryDrawer(): void;
  // Puts an opened run's keyword and pack into the search; `keepTyped`
  // leaves what the user has already put there.
  putInSearch(run: RunView, keepTyped: boolean): void;
}

const historyStatus = (run: RunView) =>
  run.demo ? "本地历史 · 演示数据 · 追问不重新搜" : "本地历史 · 追问不重新搜";

export function createShownSession(deps: ShownSessionDeps) {
  const { host, settings, log, history, activity } = deps;
  const { running, statusText } = activity;
  const shown = signal<RunView | null>(null);

  return {
    shown,

    // A run that has just finished: on show and in the history.
    record(finished: RunView) {
      shown.value = finished;
      return history.recorded(finished);
    },

    async save() {
      const run = shown.value;
      if (!run || running.value) return;
      try {
        const markdown = await host.call("export_brief", { id: run.id });
        const location = await host.saveMarkdown(`Zindra-${settings.settings.value.country}-${run.keyword}.md`, markdown);
        if (location === null) return;
        statusText.value = "已保存";
        log.add("ok", `已保存 ${location}`);
      } catch (failure) {
        activity.fail(failure);
      }
    },

    async openSaved(row: RunRow) {
      try {
        const run = await host.call("open_run", { id: row.id });
        batch(() => {
          shown.value = run;
          deps.putInSearch(run, false);
          statusText.value = historyStatus(run);
        });
        settings.update({ country: run.country });
        deps.closeHistoryDrawer();
      } catch (failure) {
        activity.fail(failure);
        void history.load();
      }
    },

    // At start-up: the newest stored run, as it came with the rows or opened
    // now, without replacing anything the user has already put on screen.
    async showNewest(row: RunRow, given: RunView | null) {
      let run: RunView;
      try {
        run = given ?? (await host.call("open_run", { id: row.id }));
      } catch (failure) {
        log.add("error", `打不开上次的研究：${failureText(failure)}`);
        return;
      }
      if (shown.value !== null || running.value) return;
      batch(() => {
        shown.value = run;
        deps.putInSearch(run, true);
        statusText.value = historyStatus(run);
      });
      settings.update({ country: run.country });
    },
  };
}

export type ShownSession = ReturnType<typeof createShownSession>;
