// The main window's stores, made once and tied together: the settings, the
// log, the history, the data-source probe, the brain readiness, the run, the
// session on show and its follow-ups, the comparison, the overlays and the
// elapsed-time ticker.
import { computed, effect, untracked } from "@preact/signals";
import type { Host } from "../host/host";
import { createCompareStore } from "../features/compare/store";
import { createHistoryStore } from "../features/history/store";
import { createLogStore } from "../features/log/store";
import { isDemoDataMode, type SettingsStorage } from "../features/settings/settings";
import { createSettingsStore } from "../features/settings/store";
import { createSourceProbe } from "../features/source-probe/store";
import type { WindowServices } from "../features/window-services";
import { chooseBrain } from "../features/run/brain";
import { createBrainReadiness } from "../features/run/brain-ready";
import { createOverlays } from "../features/run/overlays";
import { elapsedResetKey } from "../features/run/progress";
import { createRunActivity } from "../features/run/activity";
import { createFollowUpStore } from "../features/run/follow-up";
import { createShownSession } from "../features/run/shown-session";
import { createRunStore, demoKeyword } from "../features/run/store";
import { createElapsedTicker } from "../features/run/ticker";
import { timerWait } from "../wait";

export interface WindowOptions {
  now?: () => number;
  wait?: (ms: number) => Promise<void>;
  // Settles once what the page holds now is on screen; the page passes
  // afterNextPaint, and without it the window takes what it holds as shown.
  painted?: () => Promise<void>;
}

// How often the window looks whether another window or `zindra serve`
// changed the history; the check is one small native call.
export const historyCheckMs = 1000;

// The longest the start-up's checks wait for the window's first content to
// be on screen.
export const checksWaitMs = 400;

export function createWindowModel(host: Host, storage: SettingsStorage | null, options: WindowOptions = {}) {
  const settings = createSettingsStore(storage);
  const read = () => settings.settings.value;
  const log = createLogStore(options.now);
  const history = createHistoryStore(host, log);
  const probe = createSourceProbe(host, () => untracked(read), log);
  const brain = createBrainReadiness(host, () => untracked(read));
  const overlays = createOverlays();
  const ticker = createElapsedTicker(options.now);
  const now = options.now ?? Date.now;
  const wait = options.wait ?? timerWait;
  const painted = options.painted ?? (() => Promise.resolve());
  const activity = createRunActivity({ host, settings, log, brainReady: brain.ready, now });
  const session = createShownSession({
    host,
    settings,
    log,
    history,
    activity,
    closeHistoryDrawer: () => (overlays.historyOpen.value = false),
    putInSearch: (view, keepTyped) => run.putInSearch(view, keepTyped),
  });
  const run = createRunStore({
    host,
    settings,
    log,
    activity,
    session,
    brainReady: brain.ready,
    brainCheckInFlight: brain.inFlight,
    openLogDrawer: () => (overlays.logOpen.value = true),
    wait,
  });
  const followUp = createFollowUpStore({ host, log, history, activity, session });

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
    followUp,
    session,
    compare,
    services,

    // The setup's way out: the window, with a word to try.
    finishSetup() {
      settings.update({ setupComplete: true });
      if (run.query.value === "") run.query.value = demoKeyword;
      return brain.check();
    },

    // Loads the history, shows its newest run and starts the rules that
    // follow the settings. Returns when the newest run is on screen (or there
    // is none).
    async start() {
      const timer = setInterval(() => void history.refreshIfChanged(), historyCheckMs);
      disposers.push(() => clearInterval(timer));
      // On screen, not only in the page: the ready notice and the checks
      // below wait for the frame that shows it.
      const firstContent = (async () => {
        try {
          const newestView = await history.loadWithNewest();
          const newest = history.runs.value[0];
          if (newest) await session.showNewest(newest, newestView?.id === newest.id ? newestView : null);
        } finally {
          await painted();
        }
      })();
      try {
        // The first content comes first: the rules below start with the
        // brain's check (login shells looking for the coding tools) and the
        // demo source's probe, which on the two cores of a busy start would
        // hold up the history's call and the drawing of the newest report.
        // They wait for it, but no longer than checksWaitMs: a first start's
        // import of a large archive.json takes seconds.
        await Promise.race([firstContent, wait(checksWaitMs)]);
        disposers.push(
          effect(() => ticker.update(run.running.value, elapsedResetKey(run.progress.value))),
          // A comparison belongs to the run it was opened on.
          effect(() => {
            const shownId = session.shown.value?.id ?? null;
            untracked(() => compare.followShown(shownId));
          }),
          // Readiness follows the brain settings, the sheet and the setup.
          effect(() => {
            void brainKey.value;
            void overlays.settingsOpen.value;
            void untracked(() => brain.check());
          }),
          // In demo-data mode the demo source is probed, which logs what it
          // offers; a probe under way (the setup's "先看演示", clicked before
          // these rules started) is not stopped for it: its result comes here.
          effect(() => {
            void sourceKey.value;
            const result = probe.result.value;
            if (untracked(read).handsKind !== "mock" || result?.ok || untracked(() => probe.probing.value)) return;
            void untracked(() => probe.run("mock"));
          }),
        );
        await firstContent;
      } finally {
        markStarted();
      }
    },

    // Settles once start() has: the window's first content is on screen.
    started: () => started,

    dispose() {
      for (const stop of disposers.splice(0)) stop();
      ticker.stop();
    },

    demoMode: () => isDemoDataMode(read()),
  };
}

export type WindowModel = ReturnType<typeof createWindowModel>;
