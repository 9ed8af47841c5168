import { CommandError, settleEnvelope } from "./command-error";
import { EventHub, type EventListener } from "./event-hub";
import type { Transport } from "./transport";

export interface EventSourceLike {
  addEventListener(type: string, listener: (message: MessageEvent) => void): void;
}

export interface BrowserDeps {
  fetch: typeof fetch;
  openEvents: () => EventSourceLike;
}

const unreachableText = "连不上本机的 Zindra，请确认 zindra serve 还开着。";

// `zindra serve` on 127.0.0.1: commands are POSTs, events a server-sent
// event stream. The per-launch token travels in a cookie the server set when
// it served the page, so no request carries it in the address.
export class BrowserTransport implements Transport {
  readonly kind = "browser" as const;
  private readonly events = new EventHub();
  private readonly streamed = new Set<string>();
  private readonly source: EventSourceLike;

  constructor(private readonly deps: BrowserDeps) {
    // Open the stream at once: a run's first events may come right after
    // its command is sent, before anyone would open it lazily.
    this.source = deps.openEvents();
  }

  async call(command: string, args: object): Promise<unknown> {
    let status: number;
    let body: string;
    try {
      const response = await this.deps.fetch(`/api/cmd/${encodeURIComponent(command)}`, {
        method: "POST",
        body: JSON.stringify(args),
        headers: { "Content-Type": "application/json" },
        credentials: "same-origin",
      });
      status = response.status;
      body = await response.text();
    } catch {
      throw new CommandError(unreachableText);
    }
    if (status !== 200) {
      throw new CommandError(body.trim() !== "" ? body : `本机的 Zindra 出错了（HTTP ${status}）。`);
    }
    let envelope: unknown;
    try {
      envelope = JSON.parse(body);
    } catch {
      throw new CommandError("本机程序的回复格式不对。");
    }
    return settleEnvelope(envelope);
  }

  subscribe(event: string, listener: EventListener): () => void {
    if (!this.streamed.has(event)) {
      this.streamed.add(event);
      this.source.addEventListener(event, (message) => this.deliver(event, message));
    }
    return this.events.on(event, listener);
  }

  private deliver(event: string, message: MessageEvent): void {
    let payload: unknown;
    try {
      payload = JSON.parse(String(message.data));
    } catch {
      return;
    }
    this.events.emit(event, payload);
  }
}

interface AddressBar {
  location: { href: string };
  history: { state: unknown; replaceState(state: unknown, unused: string, url: string): void };
}

// The launch token arrives as ?token=… in the page address. Once the page is
// loaded the cookie carries it, so it leaves the visible address (and with it
// the history, bookmarks and screenshots).
export function dropLaunchToken(win: AddressBar): void {
  const url = new URL(win.location.href);
  if (!url.searchParams.has("token")) return;
  url.searchParams.delete("token");
  win.history.replaceState(win.history.state, "", `${url.pathname}${url.search}${url.hash}`);
}
