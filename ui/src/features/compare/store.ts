// The comparison on the paper: which two runs, the native model of the two
// side by side, the optional model step that pairs themes worded
// differently (its estimate first, then one call), and saving it.
import { batch, signal } from "@preact/signals";
import { failureText } from "../../failure";
import type { Host } from "../../host/host";
import type { ComparisonModel } from "../../model/compare";
import type { BrainChoice } from "../../model/engine";
import type { LogStore } from "../log/store";

export type CompareState =
  | { status: "closed" }
  | { status: "loading"; a: string; b: string }
  | { status: "ready"; model: ComparisonModel }
  | { status: "failed"; message: string };

export interface CompareDeps {
  host: Host;
  log: LogStore;
  // The brain the pairing step would ask, chosen as a run would choose it;
  // `quiet` keeps the choice out of the activity log (for the estimate).
  brain(quiet: boolean): Promise<BrainChoice>;
  setStatus(text: string): void;
}

export function pairingOffered(model: ComparisonModel): boolean {
  return !model.pairing.ran && model.pairing.unpairedA > 0 && model.pairing.unpairedB > 0;
}

// The saved file: the markets and the word, never a date (a day label holds
// a slash).
export function comparisonFileName(model: ComparisonModel): string {
  return `Zindra-对比-${model.a.country}-${model.b.country}-${model.a.keyword}.md`;
}

// Shared videos listed before "全部 {n} 条": two samples of 200 can share
// all 200, which nobody reads at once and which would hold up the first paint.
export const sharedVideosShown = 10;

export function createCompareStore(deps: CompareDeps) {
  const { host, log } = deps;
  const state = signal<CompareState>({ status: "closed" });
  const allSharedVideos = signal(false);
  // What the pairing step is expected to cost, before it is asked for.
  const estimate = signal<string | null>(null);
  const pairing = signal(false);
  // The run on show when the comparison was opened: showing another closes it.
  let openedFor: string | null = null;
  // A newer request outdates the answers of older ones still on their way.
  let request = 0;

  const requestEstimate = async (model: ComparisonModel, mine: number) => {
    try {
      const brain = await deps.brain(true);
      const answer = await host.call("estimate_theme_pairing", { a: model.a.id, b: model.b.id, brain });
      if (mine === request) estimate.value = answer.summary;
    } catch {
      // Without an estimate the step is not offered: its cost must show first.
      if (mine === request) estimate.value = null;
    }
  };

  const open = async (a: string, b: string, shownId: string) => {
    const mine = ++request;
    openedFor = shownId;
    batch(() => {
      state.value = { status: "loading", a, b };
      estimate.value = null;
      pairing.value = false;
      allSharedVideos.value = false;
    });
    try {
      const model = await host.call("compare_runs", { a, b });
      if (mine !== request) return;
      state.value = { status: "ready", model };
      if (pairingOffered(model)) await requestEstimate(model, mine);
    } catch (failure) {
      if (mine !== request) return;
      const message = failureText(failure);
      state.value = { status: "failed", message };
      log.add("error", `对比没做成：${message}`);
    }
  };

  const close = () => {
    request += 1;
    openedFor = null;
    batch(() => {
      state.value = { status: "closed" };
      estimate.value = null;
      pairing.value = false;
    });
  };

  return {
    state,
    estimate,
    pairing,
    allSharedVideos,
    open,
    close,

    showAllSharedVideos() {
      allSharedVideos.value = true;
    },

    // The window shows another run (or none): a comparison made for the
    // previous one no longer belongs on the paper.
    followShown(shownId: string | null) {
      if (state.value.status !== "closed" && shownId !== openedFor) close();
    },

    // The optional step: one model call, only once its estimate is on show.
    async pairThemes() {
      const current = state.value;
      if (current.status !== "ready" || !pairingOffered(current.model) || estimate.value === null || pairing.value) return;
      const mine = request;
      pairing.value = true;
      try {
        const brain = await deps.brain(false);
        const model = await host.call("compare_runs", {
          a: current.model.a.id,
          b: current.model.b.id,
          pairThemes: true,
          brain,
        });
        if (mine !== request) return;
        state.value = { status: "ready", model };
        log.add("ok", `模型配对主题：配上 ${model.pairing.pairsFound} 对 · ${model.pairing.costSummary ?? ""}`);
      } catch (failure) {
        if (mine === request) log.add("error", `模型配对没做成：${failureText(failure)}`);
      } finally {
        if (mine === request) pairing.value = false;
      }
    },

    async save() {
      const current = state.value;
      if (current.status !== "ready") return;
      try {
        const location = await host.saveMarkdown(comparisonFileName(current.model), current.model.markdown);
        if (location === null) return;
        deps.setStatus("已保存");
        log.add("ok", `已保存 ${location}`);
      } catch (failure) {
        const message = failureText(failure);
        deps.setStatus(message);
        log.add("error", message);
      }
    },
  };
}

export type CompareStore = ReturnType<typeof createCompareStore>;
