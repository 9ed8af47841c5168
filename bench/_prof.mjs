import { launchBrowser, startServer } from "../tests/e2e/support.mjs";
import { emptyHome, importedHome, removeHome, stopServer } from "./history_home.mjs";
import { newMarkedPage } from "./page_marks.mjs";
const full = importedHome(process.argv[2]);
const browser = await launchBrowser();
async function once(home, label) {
  const { server, address } = startServer(home);
  const url = await address;
  const page = await newMarkedPage(browser);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Tracing.start", { categories: "devtools.timeline,disabled-by-default-devtools.timeline", transferMode: "ReturnAsStream" });
  await page.goto(url);
  await page.waitForFunction(() => window.__marks.some((m) => m.command === "ui_ready"), null, { timeout: 120000 });
  const done = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.end");
  const { stream } = await done;
  let text = ""; for (;;) { const r = await cdp.send("IO.read", { handle: stream }); text += r.data; if (r.eof) break; }
  const events = JSON.parse(text).traceEvents;
  const marks = await page.evaluate(() => window.__marks.map((m) => `${m.command}:${m.sent.toFixed(0)}-${(m.read ?? 0).toFixed(0)}`).join(" "));
  const nav = events.find((e) => e.name === "navigationStart" || e.name === "TracingStartedInBrowser");
  const t0 = events.filter((e) => e.name === "navigationStart")[0]?.ts ?? 0;
  const big = events.filter((e) => e.dur > 8000 && ["Layout","UpdateLayoutTree","FunctionCall","EvaluateScript","Paint","TimerFire","FireAnimationFrame","RunMicrotasks","v8.compile","CompileScript","ParseHTML","EventDispatch","XHRReadyStateChange","ResourceReceivedData"].includes(e.name));
  console.log(label, marks);
  for (const e of big.sort((a,b)=>a.ts-b.ts)) console.log(`   ${((e.ts - t0)/1000).toFixed(0)} ${e.name} ${(e.dur/1000).toFixed(1)}ms ${e.args?.data?.functionName ?? e.args?.data?.url?.split("/").pop() ?? ""}`);
  await page.context().close();
  await stopServer(server);
}
try {
  for (let i = 0; i < 2; i++) { const h = emptyHome(); await once(h, "EMPTY"); removeHome(h); await once(full.home, "FULL"); }
} finally { await browser.close(); removeHome(full.home); }
