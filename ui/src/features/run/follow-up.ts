// Follow-up questions on the session on show, answered by the native side
// from the session's own evidence.
import { batch, signal } from "@preact/signals";
import type { Host } from "../../host/host";
import type { HistoryStore } from "../history/store";
import type { LogStore } from "../log/store";
import type { RunActivity } from "./activity";
import type { ShownSession } from "./shown-session";

export interface FollowUpDeps {
  host: Host;
  log: LogStore;
  history: HistoryStore;
  activity: RunActivity;
  session: ShownSession;
}

export function createFollowUpStore(deps: FollowUpDeps) {
  const { host, log, history, activity } = deps;
  const { shown } = deps.session;
  const text = signal("");
  // Counts the answers shown, so the view can bring the newest into sight.
  const answersShown = signal(0);

  return {
    text,
    answersShown,

    async ask() {
      const asked = shown.value;
      const question = text.value.trim();
      if (!asked || question === "" || activity.running.value) return;
      await activity.perform(activity.expectedKind(), async (handle) => {
        activity.notice({ phase: "followup", message: "正在回答追问" });
        const brain = await activity.brainFor(false);
        const answered = await handle.follow(host.startCommand("ask_follow_up", { id: asked.id, question, brain }));
        if (shown.value?.id === asked.id) {
          batch(() => {
            shown.value = { ...shown.value!, report: answered.report };
            answersShown.value += 1;
          });
        }
        if (answered.recordError) log.add("error", answered.recordError);
        // The run moved to the top of the history.
        void history.load();
        batch(() => {
          text.value = "";
          activity.statusText.value = "追问完成";
        });
        log.add("info", "追问完成");
      });
    },
  };
}

export type FollowUpStore = ReturnType<typeof createFollowUpStore>;
