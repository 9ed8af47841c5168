import { describe, expect, it } from "vitest";
import { BrowserTransport, dropLaunchToken, type EventSourceLike } from "./browser";
import { CommandError } from "./command-error";

interface Request {
  url: string;
  init: RequestInit;
}

// Stands in for `zindra serve`: each call is answered with the given status
// and body, and every request is kept for inspection.
function server(status: number, body: string) {
  const requests: Request[] = [];
  const fetch = (async (url: string, init: RequestInit) => {
    requests.push({ url, init });
    return new Response(body, { status });
  }) as unknown as typeof globalThis.fetch;
  return { requests, fetch };
}

class FakeEventSource implements EventSourceLike {
  readonly listeners = new Map<string, ((message: MessageEvent) => void)[]>();

  addEventListener(type: string, listener: (message: MessageEvent) => void): void {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }

  push(type: string, data: string): void {
    for (const listener of this.listeners.get(type) ?? []) listener(new MessageEvent(type, { data }));
  }
}

function transportFor(fetch: typeof globalThis.fetch) {
  const events = new FakeEventSource();
  let opened = 0;
  const transport = new BrowserTransport({
    fetch,
    openEvents: () => {
      opened += 1;
      return events;
    },
  });
  return { transport, events, opened: () => opened };
}

async function failureOf(promise: Promise<unknown>): Promise<Error> {
  const error = await promise.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(CommandError);
  return error as Error;
}

describe("the browser transport", () => {
  it("posts the arguments as JSON to /api/cmd/NAME with the page's cookie", async () => {
    const { requests, fetch } = server(200, '{"ok":true,"value":null}');
    const { transport } = transportFor(fetch);
    await transport.call("set_secret", { key: "tikhub_key", value: "k" });
    expect(requests).toHaveLength(1);
    const [{ url, init }] = requests as [Request];
    expect(url).toBe("/api/cmd/set_secret");
    expect(init.method).toBe("POST");
    expect(init.credentials).toBe("same-origin");
    expect(init.headers).toEqual({ "Content-Type": "application/json" });
    expect(JSON.parse(String(init.body))).toEqual({ key: "tikhub_key", value: "k" });
  });

  it("resolves with the value of a 200 ok envelope", async () => {
    const { fetch } = server(200, '{"ok":true,"value":{"grok":true,"claude":false,"codex":false}}');
    const { transport } = transportFor(fetch);
    await expect(transport.call("detect_clis", {})).resolves.toEqual({ grok: true, claude: false, codex: false });
  });

  it("fails with the error text of a 200 error envelope", async () => {
    const { fetch } = server(200, '{"ok":false,"error":"演示源没有返回马来西亚结果。"}');
    const { transport } = transportFor(fetch);
    const error = await failureOf(transport.call("run_research", {}));
    expect(error.message).toBe("演示源没有返回马来西亚结果。");
  });

  it.each([
    [403, "forbidden: bad token", "forbidden: bad token"],
    [404, "unknown command: nope", "unknown command: nope"],
    [500, '{"ok":false,"error":"not read as an envelope"}', '{"ok":false,"error":"not read as an envelope"}'],
    [502, "", "本机的 Zindra 出错了（HTTP 502）。"],
  ])("fails a %i answer with the body's text", async (status, body, message) => {
    const { fetch } = server(status, body);
    const { transport } = transportFor(fetch);
    expect((await failureOf(transport.call("get_secret", { key: "tikhub_key" }))).message).toBe(message);
  });

  it.each([
    ["a body that is not JSON", "<html>proxy error</html>"],
    ["an envelope without ok", '{"value":1}'],
  ])("fails a 200 answer with %s", async (_case, body) => {
    const { fetch } = server(200, body);
    const { transport } = transportFor(fetch);
    expect((await failureOf(transport.call("load_archive", {}))).message).toBe("本机程序的回复格式不对。");
  });

  it("fails with a readable message when the server cannot be reached", async () => {
    const fetch = (async () => {
      throw new TypeError("Failed to fetch");
    }) as unknown as typeof globalThis.fetch;
    const { transport } = transportFor(fetch);
    expect((await failureOf(transport.call("ui_ready", {}))).message).toBe(
      "连不上本机的 Zindra，请确认 zindra serve 还开着。",
    );
  });

  it("opens the event stream at once and hands parsed events to their listeners", () => {
    const { fetch } = server(200, "{}");
    const { transport, events, opened } = transportFor(fetch);
    expect(opened()).toBe(1);

    const first: unknown[] = [];
    const second: unknown[] = [];
    const stopFirst = transport.subscribe("progress", (payload) => first.push(payload));
    transport.subscribe("progress", (payload) => second.push(payload));
    expect(events.listeners.get("progress")).toHaveLength(1);

    events.push("progress", '{"runId":"r","event":{"phase":"expand","message":"正在扩词"}}');
    events.push("progress", "not json");
    stopFirst();
    events.push("progress", '{"runId":"r","event":{"phase":"search","message":"s"}}');

    expect(first).toEqual([{ runId: "r", event: { phase: "expand", message: "正在扩词" } }]);
    expect(second).toHaveLength(2);
  });
});

describe("dropping the launch token from the address", () => {
  function addressBar(href: string) {
    const replaced: string[] = [];
    return {
      replaced,
      location: { href },
      history: { state: null, replaceState: (_state: unknown, _unused: string, url: string) => replaced.push(url) },
    };
  }

  it.each([
    ["http://127.0.0.1:4173/?token=abc123", "/"],
    ["http://127.0.0.1:4173/?token=abc123&view=history#top", "/?view=history#top"],
    ["http://127.0.0.1:4173/app?view=1&token=abc123", "/app?view=1"],
  ])("turns %s into %s", (href, expected) => {
    const bar = addressBar(href);
    dropLaunchToken(bar);
    expect(bar.replaced).toEqual([expected]);
  });

  it("leaves an address without a token alone", () => {
    const bar = addressBar("http://127.0.0.1:4173/?view=1");
    dropLaunchToken(bar);
    expect(bar.replaced).toEqual([]);
  });
});
