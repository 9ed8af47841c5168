// The main window's stores, made once and tied together: the settings, the
// log, the history, the data-source probe, the brain readiness, the run
// controller, the overlays and the elapsed-time ticker.
import { computed, effect, untracked } from "@preact/signals";
import type { Host } from "../../host/host";
import { createCompareStore } from "../compare/store";
import { createHistoryStore } from "../history/store";
import { createLogStore } from "../log/store";
import { isDemoDataMode, type SettingsStorage } from "../settings/settings";
import { createSettingsStore } from "../settings/store";
import { createSourceProbe } from "../source-probe/store";
import type { WindowServices } from "../window-services";
import { chooseBrain } from "./brain";
import { createBrainReadiness } from "./brain-ready";
import { createOverlays } from "./overlays";
import { elapsedResetKey } from "./progress";
import { createRunStore, demoKeyword } from "./store";
import { createElapsedTicker } from "./ticker";

export interface WindowOptions {
  now?: () => number;
  wait?: (ms: number) => Promise<void>;
}

// How often the window looks whether another window or `zindra serve`
// changed the history; the check is one small native call.
export const historyCheckMs = 1000;

export function createWindowModel(host: Host, storage: SettingsStorage | null, options: WindowOptions = {}) {
  const settings = createSettingsStore(storage);
  const read = () => settings.settings.value;
  const log = createLogStore(options.now);
  const history = createHistoryStore(host, log);
  const probe = createSourceProbe(host, () => untracked(read), log);
  const brain = createBrainReadiness(host, () => untracked(read));
  const overlays = createOverlays();
  const ticker = createElapsedTicker(options.now);
  const run = createRunStore({
    host,
    settings,
    log,
    history,
    brainReady: brain.ready,
    brainCheckInFlight: brain.inFlight,
    openLogDrawer: () => (overlays.logOpen.value = true),
    closeHistoryDrawer: () => (overlays.historyOpen.value = false),
    ...options,
  });

  // The pairing step's brain is the one a run would use; demo data with no
  // brain set up gets the scripted one.
  const compare = createCompareStore({
    host,
    log,
    brain: (quiet) =>
      chooseBrain(host, read(), quiet ? createLogStore() : log, isDemoDataMode(read()) && !brain.ready.value),
    setStatus: (text) => (run.statusText.value = text),
  });

  const services: WindowServices = {
    host,
    settings,
    log,
    probe,
    checkBrainReady: () => brain.check(),
  };

  const disposers: (() => void)[] = [];
  let markStarted!: () => void;
  const started = new Promise<void>((resolve) => (markStarted = resolve));
  // Only these members matter to the two rules below; other changes (the
  // market, say) must not set them off again.
  const brainKey = computed(() => {
    const { brainKind, preferredCli, setupComplete } = read();
    return `${brainKind}|${preferredCli}|${setupComplete}`;
  });
  const sourceKey = computed(() => `${read().handsKind}|${read().customMcpUrl}`);

  return {
    settings,
    log,
    history,
    probe,
    brain,
    overlays,
    ticker,
    run,
    compare,
    services,

    // The setup's way out: the window, with a word to try.
    finishSetup() {
      settings.update({ setupComplete: true });
      if (run.query.value === "") run.query.value = demoKeyword;
      return brain.check();
    },

    // Loads the history, shows its newest run and starts the rules that
    // follow the settings. Returns when the newest run is on show (or there
    // is none).
    async start() {
      try {
        disposers.push(
          effect(() => ticker.update(run.running.value, elapsedResetKey(run.progress.value))),
          // A comparison belongs to the run it was opened on.
          effect(() => {
            const shownId = run.shown.value?.id ?? null;
            untracked(() => compare.followShown(shownId));
          }),
          // Readiness follows the brain settings, the sheet and the setup.
          effect(() => {
            void brainKey.value;
            void overlays.settingsOpen.value;
            void untracked(() => brain.check());
          }),
          // In demo-data mode the demo source is probed, which logs what it offers.
          effect(() => {
            void sourceKey.value;
            const result = probe.result.value;
            if (untracked(read).handsKind === "mock" && !result?.ok) void untracked(() => probe.run("mock"));
          }),
        );
        const timer = setInterval(() => void history.refreshIfChanged(), historyCheckMs);
        disposers.push(() => clearInterval(timer));
        await history.load();
        const newest = history.runs.value[0];
        if (newest) await run.showNewest(newest);
      } finally {
        markStarted();
      }
    },

    // Settles once start() has: the window's first content is on show.
    started: () => started,

    dispose() {
      for (const stop of disposers.splice(0)) stop();
      ticker.stop();
    },

    demoMode: () => isDemoDataMode(read()),
  };
}

export type WindowModel = ReturnType<typeof createWindowModel>;
