// The report model of the session on show. The native engine derives it, so
// it is asked for once per session shown (a new run, a follow-up answer,
// another history entry each bring a new session object) and kept; redraws in
// between, such as the elapsed-time tick of a run, reuse it.
import { effect, signal, type ReadonlySignal } from "@preact/signals";
import { failureText } from "../../failure";
import type { Bridge } from "../../host/bridge";
import type { ReportModel } from "../../model/engine";
import type { ResearchSession } from "../../model/records";

export type ReportState =
  | { status: "none" }
  // `model` is the same run's model from before a follow-up answer, shown
  // until the new one arrives so the page does not blink; otherwise null.
  | { status: "loading"; session: ResearchSession; model: ReportModel | null }
  | { status: "ready"; session: ResearchSession; model: ReportModel }
  | { status: "failed"; session: ResearchSession; message: string };

export interface ReportStore {
  readonly state: ReadonlySignal<ReportState>;
  // Asks again for the session on show, after a failure.
  retry(): void;
  dispose(): void;
}

function modelOf(state: ReportState): ReportModel | null {
  return state.status === "ready" || state.status === "loading" ? state.model : null;
}

export function createReportStore(
  bridge: Pick<Bridge, "call">,
  session: ReadonlySignal<ResearchSession | null>,
): ReportStore {
  const state = signal<ReportState>({ status: "none" });
  let shown: ResearchSession | null = null;

  const load = (next: ResearchSession) => {
    const before = state.peek();
    const sameRun = before.status !== "none" && before.session.id === next.id;
    state.value = { status: "loading", session: next, model: sameRun ? modelOf(before) : null };
    bridge.call("report_model", { session: next }).then(
      (model) => {
        // An answer for a session no longer on show is dropped.
        if (shown === next) state.value = { status: "ready", session: next, model };
      },
      (failure: unknown) => {
        if (shown === next) state.value = { status: "failed", session: next, message: failureText(failure) };
      },
    );
  };

  const stop = effect(() => {
    const next = session.value;
    if (next === shown) return;
    shown = next;
    if (next === null) state.value = { status: "none" };
    else load(next);
  });

  return {
    state,
    retry() {
      if (shown !== null && state.peek().status === "failed") load(shown);
    },
    dispose: stop,
  };
}
