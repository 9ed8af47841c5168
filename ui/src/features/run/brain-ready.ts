// Whether the settings name a brain that can run now: a local CLI that is
// installed, or OpenRouter with a stored key.
import { signal, type ReadonlySignal } from "@preact/signals";
import type { Host } from "../../host/host";
import { isBrainReady } from "../../model/cli-choice";
import type { UiSettings } from "../settings/settings";

export interface BrainReadiness {
  readonly ready: ReadonlySignal<boolean>;
  check(): Promise<void>;
  // The check in flight, if any: a start waits for it rather than refuse a
  // brain that is merely not looked up yet (the CLI look-up takes a moment).
  // A start before any check (the window makes its first one once its first
  // content is on show) starts one here.
  inFlight(): Promise<void> | null;
}

export function createBrainReadiness(host: Host, settings: () => UiSettings): BrainReadiness {
  const ready = signal(false);
  // Only the latest check may set the flag: an older one can finish later.
  let latest = 0;
  let pending: Promise<void> | null = null;

  const lookUp = async (ticket: number) => {
    try {
      const [key, presence] = await Promise.all([
        host.call("get_secret", { key: "openrouter_key" }),
        host.call("detect_clis", {}),
      ]);
      const { brainKind, preferredCli } = settings();
      if (ticket === latest) ready.value = isBrainReady(brainKind, preferredCli, presence, key ?? "");
    } catch {
      // The flag stays as it was: a failed look-up says nothing new.
    }
  };

  const check = () => {
    const ticket = ++latest;
    const running = lookUp(ticket).finally(() => {
      if (ticket === latest) pending = null;
    });
    pending = running;
    return running;
  };

  return {
    ready,
    check,
    inFlight: () => pending ?? (latest === 0 ? check() : null),
  };
}
