// Bundled by report_paint.mjs and run inside a `zindra serve` page: a stored
// run opened with `open_run` over the page's real bridge and drawn by the
// report view, timed from the call to the frame after the report was painted.
import { render } from "preact";
import { createBridge } from "../ui/src/host/bridge";
import { detectTransport } from "../ui/src/host/transport";
import { ReportView } from "../ui/src/views/report/ReportView";

const bridge = createBridge(detectTransport(window));

const host = document.createElement("main");
host.className = "paper";
document.getElementById("root")?.setAttribute("hidden", "");
document.body.append(host);

// Resolves at the frame after the next one: what changed before is painted.
const nextPaint = () => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));

// One run opened: the call's time (of which the server's, up to its answer's
// first byte), the drawing and painting, and the answer's size.
async function show(id: string) {
  render(null, host);
  await nextPaint();
  performance.clearResourceTimings();
  const start = performance.now();
  const run = await bridge.call("open_run", { id });
  const answered = performance.now();
  render(<ReportView model={run.report} dim={false} />, host);
  if (!host.querySelector('[data-testid="report"]')) throw new Error("the report was not drawn");
  await nextPaint();
  const painted = performance.now();
  const timing = performance
    .getEntriesByType("resource")
    .filter((entry) => entry.name.endsWith("/api/cmd/open_run"))
    .at(-1) as PerformanceResourceTiming;
  return {
    paintedMs: painted - start,
    callMs: answered - start,
    serverMs: timing.responseStart - timing.requestStart,
    drawMs: painted - answered,
    bytes: timing.decodedBodySize,
  };
}

(window as unknown as { reportBench: typeof show }).reportBench = show;
