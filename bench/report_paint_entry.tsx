// Bundled by report_paint.mjs and run inside a `zindra serve` page: the
// report store and pane over the page's real bridge, timed from the moment a
// session arrives to the frame after the report is in the page.
import { signal } from "@preact/signals";
import { render } from "preact";
import { createReportStore } from "../ui/src/features/report/store";
import { createBridge } from "../ui/src/host/bridge";
import { detectTransport } from "../ui/src/host/transport";
import type { ResearchSession } from "../ui/src/model/records";
import { ReportPane } from "../ui/src/views/report/ReportPane";

const bridge = createBridge(detectTransport(window));
let modelCalls = 0;
const counted: typeof bridge = {
  ...bridge,
  call: (name, args) => {
    if (name === "report_model") modelCalls += 1;
    return bridge.call(name, args);
  },
};
const session = signal<ResearchSession | null>(null);
const store = createReportStore(counted, session);

const host = document.createElement("main");
host.className = "paper";
document.getElementById("root")?.setAttribute("hidden", "");
document.body.append(host);
render(<ReportPane store={store} dim={false} />, host);

const nextPaint = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

async function reportShown(): Promise<void> {
  while (store.state.peek().status !== "ready" || !host.querySelector("article")) {
    if (store.state.peek().status === "failed") throw new Error("the report model failed");
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

// One session shown: the time to its model, from there to the report
// painted, and the model calls made for it (ten redraws of the pane included).
async function show(next: ResearchSession) {
  session.value = null;
  await nextPaint();
  const callsBefore = modelCalls;
  const start = performance.now();
  session.value = next;
  await reportShown();
  const modelIn = performance.now();
  await nextPaint();
  const painted = performance.now();
  // What the model call spends just writing the session as JSON.
  const encodeStart = performance.now();
  JSON.stringify({ session: next });
  const encodeMs = performance.now() - encodeStart;
  for (let i = 0; i < 10; i += 1) render(<ReportPane store={store} dim={false} />, host);
  return { modelMs: modelIn - start, drawMs: painted - modelIn, encodeMs, paintedMs: painted - start, calls: modelCalls - callsBefore };
}

(window as unknown as { reportBench: typeof show }).reportBench = show;
