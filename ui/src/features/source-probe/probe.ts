// The window's data-source probe: opens the source the user named (through
// the native `probe_source`) to check its tools, and remembers the outcome.
import type { ReadonlySignal } from "@preact/signals";
import type { SourceKind } from "../settings/settings";
import type { ProbeResult } from "../../model/engine";
import type { Notice } from "../../notice";

// Keys the user has typed into a form and not yet saved.
export interface TypedSourceKeys {
  apiKey?: string;
  authorization?: string;
}

export interface SourceProbe {
  readonly probing: ReadonlySignal<boolean>;
  // The latest probe's result; null before any probe and after a failed one.
  readonly result: ReadonlySignal<ProbeResult | null>;
  // Null when the source is usable; otherwise the line for the user: a
  // refusal, or word that a newer probe has taken over.
  // Without a kind, the settings' own `handsKind` is probed.
  run(kind?: SourceKind, keys?: TypedSourceKeys): Promise<Notice | null>;
}
