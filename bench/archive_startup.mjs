// The window's start-up with a full history against an empty one, in browser
// mode (`zindra serve` and headless chromium), and the cost of recording one
// more run into the full history.
//
//   ZINDRA_BIN=build/release/zindra node bench/archive_startup.mjs ARCHIVE.json [ROUNDS=5]
//
// Start-up is measured in the page, from the navigation's start to the frame
// after the newest run's report (or, with no history, the empty state) was
// put on screen. Recording is measured as the window does it: the new entry
// put in front of the list, the list written as one JSON text, and that text
// sent with `save_archive`.
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, startServer } from "../tests/e2e/support.mjs";

const [archive, roundsArg = "5"] = process.argv.slice(2);
if (!archive) {
  console.error("usage: ZINDRA_BIN=… node bench/archive_startup.mjs ARCHIVE.json [ROUNDS]");
  process.exit(2);
}
const rounds = Number(roundsArg);
const settings = JSON.stringify({ setupComplete: true, handsKind: "mock", country: "MY" });

// Runs in the page before its own scripts: marks the first frame after the
// awaited element appears.
function markPaint(selector) {
  localStorage.setItem("zindra.ui.settings", window.__benchSettings);
  const seen = () => {
    if (!document.querySelector(selector)) return false;
    requestAnimationFrame(() => requestAnimationFrame(() => (window.__painted = performance.now())));
    return true;
  };
  const observer = new MutationObserver(() => seen() && observer.disconnect());
  document.addEventListener("DOMContentLoaded", () => seen() || observer.observe(document.body, { childList: true, subtree: true }));
}

async function startOnce(browser, withArchive) {
  const home = mkdtempSync(join(tmpdir(), "zindra-bench-"));
  const data = join(home, ".local", "share", "Zindra");
  mkdirSync(data, { recursive: true });
  if (withArchive) copyFileSync(archive, join(data, "archive.json"));
  const { server, address } = startServer(home);
  try {
    const url = await address;
    const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
    // The commands' answers are asked for uncompressed: with "br" accepted,
    // `zindra serve` compresses a history of this size for minutes (see
    // bench/README.md), which would hide what the window itself costs.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.setExtraHTTPHeaders", { headers: { "Accept-Encoding": "identity" } });
    await page.addInitScript(`window.__benchSettings = ${JSON.stringify(settings)};`);
    const selector = withArchive ? '[data-testid="brief"], [data-testid="report"]' : '[data-testid="empty-state"]';
    await page.addInitScript(`(${markPaint})(${JSON.stringify(selector)})`);
    await page.goto(url);
    await page.waitForFunction(() => window.__painted !== undefined, null, { timeout: 120000 });
    const painted = await page.evaluate(() => window.__painted);
    let record = null;
    if (withArchive) record = await page.evaluate(recordOneMore);
    await page.close();
    return { painted, record };
  } finally {
    server.kill("SIGTERM");
    rmSync(home, { recursive: true, force: true });
  }
}

// In the page: what recording a finished run costs with this history.
async function recordOneMore() {
  const post = (command, args) =>
    fetch(`/api/cmd/${command}`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(args) });
  const runs = JSON.parse((await (await post("load_archive", {})).json()).value);
  const fresh = { ...runs[0].session, id: "research_bench_new" };
  const t0 = performance.now();
  const list = [{ savedAt: Date.now(), session: fresh }, ...runs.filter((run) => run.session.id !== fresh.id)].slice(0, 30);
  const text = JSON.stringify(list);
  const t1 = performance.now();
  const reply = await post("save_archive", { contents: text });
  const answer = await reply.text();
  const t2 = performance.now();
  if (!answer.startsWith('{"ok":true')) throw new Error(`save_archive failed: ${reply.status} ${answer.slice(0, 200)}`);
  return { stringify: t1 - t0, send: t2 - t1, total: t2 - t0, mib: text.length / 1e6 };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const browser = await launchBrowser();
try {
  const empty = [];
  const full = [];
  const records = [];
  for (let round = 0; round < rounds; round += 1) {
    empty.push((await startOnce(browser, false)).painted);
    const result = await startOnce(browser, true);
    full.push(result.painted);
    records.push(result.record);
  }
  const e = median(empty);
  const f = median(full);
  console.log(`start-up, empty history: median ${e.toFixed(0)} ms (${empty.map((v) => v.toFixed(0)).join(", ")})`);
  console.log(`start-up, full history:  median ${f.toFixed(0)} ms (${full.map((v) => v.toFixed(0)).join(", ")}); ratio ${(f / e).toFixed(2)}`);
  console.log(
    `record one more run: median ${median(records.map((r) => r.total)).toFixed(0)} ms ` +
      `(JSON text ${median(records.map((r) => r.stringify)).toFixed(0)} ms, save_archive ${median(records.map((r) => r.send)).toFixed(0)} ms, ` +
      `${records[0].mib.toFixed(1)} million characters of text)`,
  );
} finally {
  await browser.close();
}
