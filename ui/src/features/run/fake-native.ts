// For tests: the real host and bridge over the desktop transport, with the
// test playing the native side. Each command is answered by a handler (a
// value, a promise, or a throw for a failure); commands without one wait.
import { createBridge } from "../../host/bridge";
import type { CommandName } from "../../host/commands";
import { DesktopTransport, type DesktopWindow, type NativeReceiver } from "../../host/desktop";
import { createHost, type Host } from "../../host/host";
import type { ProgressEvent, ResearchSession } from "../../model/records";
import { reportModel } from "../report/fixtures";

export interface SentCommand {
  id: number;
  cmd: CommandName;
  args: Record<string, unknown>;
}

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeNative {
  host: Host;
  sent: SentCommand[];
  handle(cmd: CommandName, handler: Handler): void;
  calls(cmd: CommandName): SentCommand[];
  progress(runId: unknown, event: ProgressEvent): void;
}

export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

export const mockProbe = {
  ok: true,
  sourceId: "mock",
  toolCount: 3,
  findings: [{ capability: "searchWithRegion", ok: true, detail: "演示源：按地区搜视频" }],
};

export const fakeEstimate = {
  modelCalls: 11,
  searchCallsLow: 4,
  searchCallsHigh: 18,
  commentPageCallsLow: 0,
  commentPageCallsHigh: 0,
  promptTokensLow: 0,
  promptTokensHigh: 0,
  completionTokensLow: 0,
  completionTokensHigh: 0,
};

export function createFakeNative(): FakeNative {
  const sent: SentCommand[] = [];
  const handlers = new Map<string, Handler>([
    ["get_secret", () => null],
    ["detect_clis", () => ({ grok: false, claude: false, codex: false })],
    ["load_archive", () => "[]"],
    ["save_archive", () => null],
    ["abort_run", () => null],
    ["probe_source", () => mockProbe],
    ["ui_ready", () => null],
    ["estimate_run", () => ({ ...fakeEstimate, summary: "模型 11 次 · 约 $0.0000；数据 4–18 次 · 约 $0.0000" })],
    // A report whose verdict names the session it was made for.
    ["report_model", (args) => reportModel({ verdict: (args.session as ResearchSession).id })],
  ]);
  const win: DesktopWindow = {};
  const transport = new DesktopTransport(
    {
      postMessage(text) {
        const message = JSON.parse(text) as SentCommand;
        sent.push(message);
        const handler = handlers.get(message.cmd);
        if (!handler) return;
        Promise.resolve()
          .then(() => handler(message.args))
          .then(
            (value) => native.reply(message.id, { ok: true, value: value ?? null }),
            (failure: unknown) =>
              native.reply(message.id, { ok: false, error: failure instanceof Error ? failure.message : String(failure) }),
          );
      },
    },
    win,
  );
  const native = win.__zindra as NativeReceiver;
  return {
    host: createHost(createBridge(transport), { document, open: () => null }),
    sent,
    handle: (cmd, handler) => void handlers.set(cmd, handler),
    calls: (cmd) => sent.filter((message) => message.cmd === cmd),
    progress: (runId, event) => native.event("progress", { runId, event }),
  };
}
