import { CommandError, settleEnvelope } from "./command-error";
import { EventHub, type EventListener } from "./event-hub";
import type { Transport } from "./transport";

// What the native side calls back into: it evaluates
// `window.__zindra.reply(id, envelope)` and `window.__zindra.event(name, payload)`.
export interface NativeReceiver {
  reply(id: number, envelope: unknown): void;
  event(name: string, payload: unknown): void;
}

export interface ScriptMessageHandler {
  postMessage(message: string): void;
}

export interface DesktopWindow {
  webkit?: { messageHandlers?: { zindra?: ScriptMessageHandler } };
  __zindra?: NativeReceiver;
}

declare global {
  interface Window extends DesktopWindow {}
}

export function desktopHandlerOf(win: DesktopWindow): ScriptMessageHandler | undefined {
  return win.webkit?.messageHandlers?.zindra;
}

interface Pending {
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

// The WebKitGTK window: commands go out as script messages, answers and
// events come back as calls on `window.__zindra`.
export class DesktopTransport implements Transport {
  readonly kind = "desktop" as const;
  private nextId = 0;
  private readonly pending = new Map<number, Pending>();
  private readonly events = new EventHub();

  constructor(private readonly handler: ScriptMessageHandler, win: DesktopWindow) {
    win.__zindra = {
      reply: (id, envelope) => this.settle(id, envelope),
      event: (name, payload) => this.events.emit(name, payload),
    };
  }

  call(command: string, args: object): Promise<unknown> {
    const id = ++this.nextId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      try {
        this.handler.postMessage(JSON.stringify({ id, cmd: command, args }));
      } catch (error) {
        this.pending.delete(id);
        reject(new CommandError(`没能把命令交给本机程序：${error instanceof Error ? error.message : String(error)}`));
      }
    });
  }

  subscribe(event: string, listener: EventListener): () => void {
    return this.events.on(event, listener);
  }

  private settle(id: number, envelope: unknown): void {
    const waiting = this.pending.get(id);
    // A reply nobody waits for (unknown or repeated id) is dropped.
    if (!waiting) return;
    this.pending.delete(id);
    try {
      waiting.resolve(settleEnvelope(envelope));
    } catch (error) {
      waiting.reject(error);
    }
  }
}
