// What the window is doing now: a start, a resume or a follow-up, one at a
// time. Each runs through `perform`, which keeps the running flag, the
// cancellation handle and the status line for all three alike.
import { batch, signal, type ReadonlySignal } from "@preact/signals";
import { failureText } from "../../failure";
import type { Host } from "../../host/host";
import type { BrainChoice } from "../../model/engine";
import type { ProgressEvent } from "../../model/records";
import type { LogStore } from "../log/store";
import { isDemoDataMode } from "../settings/settings";
import type { SettingsStore } from "../settings/store";
import { AbortHandle } from "./abort-handle";
import { brainKindOf, chooseBrain, type RunBrainKind } from "./brain";

export interface ActivityDeps {
  host: Host;
  settings: SettingsStore;
  log: LogStore;
  brainReady: ReadonlySignal<boolean>;
  now: () => number;
}

// "中止" takes the place of "研究" under the pointer; a double click on
// "研究" must not stop the run its first click started.
export const abortGuardMs = 500;

export function createRunActivity(deps: ActivityDeps) {
  const { host, settings, log, now } = deps;
  const statusText = signal<string | null>(null);
  const running = signal(false);
  const progress = signal<ProgressEvent | null>(null);
  const runBrainKind = signal<RunBrainKind>("demo");
  // The brain the run actually asks, once chosen; until then the label
  // follows runBrainKind.
  const runBrain = signal<BrainChoice | null>(null);
  let abortHandle: AbortHandle | null = null;
  let runningSince = 0;

  const current = () => settings.settings.value;

  const notice = (event: ProgressEvent) => {
    batch(() => {
      progress.value = event;
      statusText.value = event.message;
    });
    log.add("info", event.message);
  };

  const fail = (failure: unknown) => {
    const message = failureText(failure);
    statusText.value = message;
    log.add("error", message);
  };

  return {
    statusText,
    running,
    progress,
    runBrainKind,
    runBrain,
    notice,
    fail,

    // Without a usable brain, demo data falls back to the scripted one.
    expectedKind(): RunBrainKind {
      if (current().brainKind === "cli") return "cli";
      return isDemoDataMode(current()) && !deps.brainReady.value ? "demo" : "openrouter";
    },

    async brainFor(scripted: boolean): Promise<BrainChoice> {
      const brain = await chooseBrain(host, current(), log, scripted);
      batch(() => {
        runBrain.value = brain;
        runBrainKind.value = brainKindOf(brain);
      });
      return brain;
    },

    // Runs `work` under a cancellation handle of its own, showing `kind` as
    // its brain until the real one is chosen. A failure reaches the status
    // line and the log, then `failed`.
    async perform(kind: RunBrainKind, work: (handle: AbortHandle) => Promise<void>, failed?: () => void): Promise<void> {
      batch(() => {
        running.value = true;
        runBrainKind.value = kind;
        runBrain.value = null;
        progress.value = null;
      });
      runningSince = now();
      const handle = new AbortHandle();
      abortHandle = handle;
      try {
        await work(handle);
      } catch (failure) {
        fail(failure);
        failed?.();
      } finally {
        running.value = false;
        if (abortHandle === handle) abortHandle = null;
      }
    },

    abort() {
      abortHandle?.abort();
    },

    // The toolbar's "中止": ignored right after it appeared.
    abortFromButton() {
      if (now() - runningSince < abortGuardMs) return;
      abortHandle?.abort();
    },
  };
}

export type RunActivity = ReturnType<typeof createRunActivity>;
