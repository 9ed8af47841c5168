// For tests: the real host and bridge over the desktop transport, with the
// test playing the native side. Each command is answered by a handler (a
// value, a promise, or a throw for a failure); commands without one wait.
import { createBridge } from "../host/bridge";
import type { CommandName } from "../host/commands";
import { DesktopTransport, type DesktopWindow, type NativeReceiver } from "../host/desktop";
import { createHost, type Host } from "../host/host";
import type { RunView } from "../model/engine";
import type { ProgressEvent } from "../model/records";
import { rowOf } from "../features/history/store";

export interface SentCommand {
  id: number;
  cmd: CommandName;
  args: Record<string, unknown>;
}

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeNative {
  host: Host;
  sent: SentCommand[];
  // The native history, newest first: the history commands answer from it.
  // Each view's brief is "# {id}".
  history: RunView[];
  // Puts a run at the top, as a finished run or a follow-up does, and
  // answers it.
  record(view: RunView): RunView;
  handle(cmd: CommandName, handler: Handler): void;
  calls(cmd: CommandName): SentCommand[];
  progress(runId: unknown, event: ProgressEvent): void;
  // The estimate a run sends once its search has found videos.
  estimate(runId: unknown, videos: number, summary: string): void;
}

export const demoSourceProbe = {
  ok: true,
  sourceId: "mock",
  toolCount: 3,
  findings: [{ capability: "searchWithRegion", ok: true, detail: "演示源：按地区搜视频" }],
};

export const fakeEstimate = {
  modelCallsLow: 1,
  modelCallsHigh: 11,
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
  const history: RunView[] = [];
  let version = 0;
  const findRun = (id: unknown): RunView => {
    const found = history.find((view) => view.id === id);
    if (!found) throw new Error("本地历史里没有这场研究了（可能已删掉，或被挤出最近 30 场）。");
    return found;
  };
  const record = (view: RunView): RunView => {
    history.splice(0, history.length, view, ...history.filter((old) => old.id !== view.id));
    version += 1;
    return view;
  };
  const handlers = new Map<string, Handler>([
    ["get_secret", () => null],
    ["detect_clis", () => ({ grok: false, claude: false, codex: false })],
    ["abort_run", () => null],
    [
      "list_runs",
      (args) => ({
        runs: history.map(rowOf),
        version,
        notices: [],
        ...(args.withNewest === true && history[0] ? { newest: history[0] } : {}),
      }),
    ],
    ["history_version", () => version],
    ["open_run", (args) => findRun(args.id)],
    ["export_brief", (args) => `# ${findRun(args.id).id}`],
    [
      "delete_run",
      (args) => {
        history.splice(0, history.length, ...history.filter((view) => view.id !== args.id));
        version += 1;
        return null;
      },
    ],
    [
      "ask_follow_up",
      (args) => {
        const asked = findRun(args.id);
        const answer = `答：${args.question as string}`;
        const messages = [...asked.report.messages, { role: "user" as const, content: args.question as string }];
        const report = { ...asked.report, messages: [...messages, { role: "assistant" as const, content: answer }] };
        record({ ...asked, report });
        return { answer, report };
      },
    ],
    ["probe_source", () => demoSourceProbe],
    ["ui_ready", () => null],
    ["estimate_run", () => ({ ...fakeEstimate, summary: "模型 1–11 次 · 约 $0.0000；数据 4–18 次 · 约 $0.0000" })],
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
    history,
    record,
    handle: (cmd, handler) => void handlers.set(cmd, handler),
    calls: (cmd) => sent.filter((message) => message.cmd === cmd),
    progress: (runId, event) => native.event("progress", { runId, event }),
    estimate: (runId, videos, summary) => native.event("estimate", { runId, videos, summary }),
  };
}
