// A window for the setup and sheet tests: the real settings and log stores
// over a host whose native side the test plays.
import { signal } from "@preact/signals";
import { vi } from "vitest";
import type { StartedCommand } from "../host/bridge";
import type { ArgsOf, CommandName, ResultOf } from "../host/commands";
import type { Host } from "../host/host";
import type { CliKind, CliPresence, ModelCatalog, ProbeResult } from "../model/engine";
import { createLogStore } from "../features/log/store";
import { createSettingsStore } from "../features/settings/store";
import type { UiSettings } from "../features/settings/settings";
import type { TypedSourceKeys } from "../features/source-probe/probe";
import type { SourceKind } from "../features/settings/settings";
import type { Notice } from "../notice";
import type { WindowServices } from "../features/window-services";
import { deferred, type Deferred } from "./deferred";

export interface CatalogueRequest {
  args: ArgsOf<"model_catalog">;
  answer: Deferred<ModelCatalog>;
  abort: ReturnType<typeof vi.fn<() => void>>;
}

export interface FakeWindow {
  services: WindowServices;
  secrets: Map<string, string>;
  // Every set_secret in order, so a test sees what was (not) written.
  writes: [string, string][];
  presence: Deferred<CliPresence>;
  probeCli: ReturnType<typeof vi.fn<(kind: CliKind) => Promise<string>>>;
  probeRuns: [SourceKind | undefined, TypedSourceKeys | undefined][];
  probeAnswer: { next: Notice | null };
  probeResult: ReturnType<typeof signal<ProbeResult | null>>;
  catalogue: CatalogueRequest[];
  checkBrainReady: ReturnType<typeof vi.fn>;
  opened: string[];
}

export function createFakeWindow(initial: Partial<UiSettings> = {}, stored: Record<string, string> = {}): FakeWindow {
  const secrets = new Map(Object.entries(stored));
  const writes: [string, string][] = [];
  const presence = deferred<CliPresence>();
  const catalogue: CatalogueRequest[] = [];
  const opened: string[] = [];
  const probeCli = vi.fn<(kind: CliKind) => Promise<string>>(async () => "1.0.0");

  const call = async <N extends CommandName>(name: N, args: ArgsOf<N>): Promise<ResultOf<N>> => {
    switch (name) {
      case "get_secret":
        return (secrets.get((args as ArgsOf<"get_secret">).key) ?? null) as ResultOf<N>;
      case "set_secret": {
        const { key, value } = args as ArgsOf<"set_secret">;
        writes.push([key, value]);
        if (value === "") secrets.delete(key);
        else secrets.set(key, value);
        return null as ResultOf<N>;
      }
      case "detect_clis":
        return (await presence.promise) as ResultOf<N>;
      default:
        throw new Error(`unexpected command ${name}`);
    }
  };
  const host: Host = {
    kind: "browser",
    call,
    startCommand: ((name: CommandName, args: ArgsOf<"model_catalog">) => {
      if (name !== "model_catalog") throw new Error(`unexpected command ${name}`);
      const request: CatalogueRequest = { args, answer: deferred<ModelCatalog>(), abort: vi.fn<() => void>() };
      catalogue.push(request);
      const started: StartedCommand<ModelCatalog> = { runId: `run_${catalogue.length}`, result: request.answer.promise, abort: request.abort };
      return started;
    }) as Host["startCommand"],
    saveMarkdown: async () => null,
    openExternal: async (url) => {
      opened.push(url);
    },
    probeCli,
    uiReady: async () => {},
  };

  const settings = createSettingsStore(null);
  settings.update(initial);
  const probing = signal(false);
  const probeResult = signal<ProbeResult | null>(null);
  const probeRuns: FakeWindow["probeRuns"] = [];
  const probeAnswer = { next: null as Notice | null };
  const checkBrainReady = vi.fn(async () => {});
  const services: WindowServices = {
    host,
    settings,
    log: createLogStore(),
    probe: {
      probing,
      result: probeResult,
      async run(kind, keys) {
        probeRuns.push([kind, keys]);
        return probeAnswer.next;
      },
    },
    checkBrainReady,
  };
  return { services, secrets, writes, presence, probeCli, probeRuns, probeAnswer, probeResult, catalogue, checkBrainReady, opened };
}

// Lets pending promise callbacks run.
export async function flush(): Promise<void> {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
}
