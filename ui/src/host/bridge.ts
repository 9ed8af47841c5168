// The one module that talks to the transport: `call` sends any command of the
// typed map, and `startCommand` starts a cancellable one under a fresh run id.
import { makeId } from "../ids";
import type { EstimateNotice } from "../model/engine";
import type { ProgressEvent } from "../model/records";
import type { ArgsOf, CancellableName, CommandName, ProgressNotice, ResultOf } from "./commands";
import type { Transport, TransportKind } from "./transport";

// A cancellable command in flight. `abort` asks the native side to stop it
// (through `abort_run`); the command then settles with its own outcome,
// usually the abort failure or an incomplete result.
export interface StartedCommand<R> {
  readonly runId: string;
  readonly result: Promise<R>;
  abort(): void;
}

export interface StartOptions {
  // The run was stopped before it began: the native side holds the stop
  // before the command is sent, so the command starts stopped.
  stopped?: boolean;
  onEstimate?: (notice: EstimateNotice) => void;
}

export interface Bridge {
  readonly kind: TransportKind;
  call<N extends CommandName>(name: N, args: ArgsOf<N>): Promise<ResultOf<N>>;
  startCommand<N extends CancellableName>(
    name: N,
    args: Omit<ArgsOf<N>, "runId">,
    onProgress?: (event: ProgressEvent) => void,
    options?: StartOptions,
  ): StartedCommand<ResultOf<N>>;
}

function isEstimateNotice(payload: unknown): payload is EstimateNotice {
  if (typeof payload !== "object" || payload === null) return false;
  const { runId, videos, summary } = payload as { runId?: unknown; videos?: unknown; summary?: unknown };
  return typeof runId === "string" && typeof videos === "number" && typeof summary === "string";
}

function isProgressNotice(payload: unknown): payload is ProgressNotice {
  if (typeof payload !== "object" || payload === null) return false;
  const { runId, event } = payload as { runId?: unknown; event?: unknown };
  if (typeof runId !== "string" || typeof event !== "object" || event === null) return false;
  const { phase, message } = event as { phase?: unknown; message?: unknown };
  return typeof phase === "string" && typeof message === "string";
}

export function createBridge(transport: Transport): Bridge {
  // The native side checks every argument and answers in the documented
  // shapes, so results are taken at their declared types.
  const call = <N extends CommandName>(name: N, args: ArgsOf<N>) =>
    transport.call(name, args) as Promise<ResultOf<N>>;

  return {
    kind: transport.kind,
    call,
    startCommand(name, args, onProgress, options = {}) {
      const runId = makeId("run");
      // Listen before sending: the first events may arrive before the
      // command's own reply.
      const unsubscribe = [
        onProgress
          ? transport.subscribe("progress", (payload) => {
              if (isProgressNotice(payload) && payload.runId === runId) onProgress(payload.event);
            })
          : () => {},
        options.onEstimate
          ? transport.subscribe("estimate", (payload) => {
              if (isEstimateNotice(payload) && payload.runId === runId) options.onEstimate?.(payload);
            })
          : () => {},
      ];
      let settled = false;
      const send = () => call(name, { ...args, runId } as ArgsOf<typeof name>);
      // The stop goes first and is answered before the command is sent, so no
      // transport can let the command overtake it.
      const sent = options.stopped ? call("abort_run", { runId }).then(send, send) : send();
      const result = sent.finally(() => {
        settled = true;
        for (const stop of unsubscribe) stop();
      });
      return {
        runId,
        result,
        abort() {
          if (settled) return;
          // A failed abort changes nothing the user can act on: the command
          // still settles on its own.
          call("abort_run", { runId }).catch(() => {});
        },
      };
    },
  };
}
