// Bundled by compare_paint.mjs and run inside a `zindra serve` page: the
// comparison view over the page's real bridge, timed from the moment the
// native `compare_runs` answer is in the page to the frame after the
// comparison is drawn.
import { render } from "preact";
import { createBridge } from "../ui/src/host/bridge";
import { detectTransport } from "../ui/src/host/transport";
import { ComparisonView } from "../ui/src/views/compare/ComparisonView";

const bridge = createBridge(detectTransport(window));

const host = document.createElement("main");
host.className = "paper";
document.getElementById("root")?.setAttribute("hidden", "");
document.body.append(host);

const nextPaint = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

// One comparison shown: the answer's round trip, and from the answer to the
// comparison painted.
async function show(a: string, b: string) {
  render(null, host);
  await nextPaint();
  const asked = performance.now();
  const model = await bridge.call("compare_runs", { a, b });
  const answered = performance.now();
  render(
    <ComparisonView
      state={{ status: "ready", model }}
      estimate={null}
      pairing={false}
      allSharedVideos={false}
      onClose={() => {}}
      onPairThemes={() => {}}
      onShowAllSharedVideos={() => {}}
    />,
    host,
  );
  const drawn = performance.now();
  await nextPaint();
  const painted = performance.now();
  return {
    answerMs: answered - asked,
    drawMs: drawn - answered,
    paintMs: painted - answered,
    pairs: model.obstacles.length,
    shared: model.sharedVideos.length,
    nodes: host.querySelectorAll("*").length,
  };
}

(window as unknown as { compareBench: typeof show }).compareBench = show;
