// A stored run's report from `open_run` to its paint, in headless chromium
// against `zindra serve`: the demo session and the demo session grown to 200
// videos × 500 comments (bench/large_session.mjs), both put in the history
// with `save_archive`, then opened in turn. Usage (from the repository root):
//   ZINDRA_BIN=build/release/zindra node bench/report_paint.mjs [ROUNDS]
import { withServeSession } from "../tests/e2e/support.mjs";
import { pageBundle } from "./page_bundle.mjs";
import { load, median } from "./history_home.mjs";
import { demoSession, largeSession } from "./large_session.mjs";

const rounds = Number(process.argv[2] ?? 7);
const script = await pageBundle("report_paint_entry.tsx");

console.log(`load average at the start: ${load()}`);
await withServeSession(async ({ url, browser }) => {
  const demo = demoSession();
  const large = largeSession(demo);
  const sessions = [
    ["demo session (10 videos, 800 comments)", demo],
    ["200 videos × 500 comments", large],
  ];
  const archive = JSON.stringify(sessions.map(([, session], i) => ({ savedAt: Date.now() - i * 1000, session })));

  const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById("root")?.childElementCount > 0);
  const saved = await page.evaluate(async (contents) => {
    const reply = await fetch("/api/cmd/save_archive", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ contents }),
    });
    return reply.text();
  }, archive);
  if (!saved.startsWith('{"ok":true')) throw new Error(`save_archive failed: ${saved.slice(0, 200)}`);
  await page.evaluate(script);

  const results = sessions.map(() => []);
  for (let round = 0; round < rounds; round += 1) {
    for (const [i, [, session]] of sessions.entries()) {
      results[i].push(await page.evaluate((id) => window.reportBench(id), session.id));
    }
  }
  for (const [i, [name, session]] of sessions.entries()) {
    const figure = (key) => median(results[i].map((r) => r[key])).toFixed(1);
    console.log(
      `${name}: open_run → report painted median ${figure("paintedMs")} ms ` +
        `(${results[i].map((r) => r.paintedMs.toFixed(0)).join(", ")}); the call ${figure("callMs")} ms, ` +
        `of which the server to its first byte ${figure("serverMs")} ms; drawn and painted ${figure("drawMs")} ms; ` +
        `answer ${(results[i][0].bytes / 1024).toFixed(0)} KiB, session JSON ${(JSON.stringify(session).length / 1e6).toFixed(1)} MB`,
    );
  }
});
console.log(`load average at the end: ${load()}`);
