// The window's start-up with a full history against an empty one, in browser
// mode (`zindra serve` and headless chromium), with what the history costs
// on the way in: the first start's import of archive.json, and the size of
// history.db beside that archive.
//
//   ZINDRA_BIN=build/release/zindra node bench/archive_startup.mjs ROUNDS ARCHIVE.json...
//
// Each archive (from bench/archive_gen.mjs) is imported once into a home of
// its own with `zindra cmd list_runs`, timed; then every round starts the
// window once on an empty home and once on each full home, in turn, each on
// a fresh server and browser context. A start is timed in the page from the
// navigation's start to the page's ready notice (`ui_ready`, what the
// window's "ready in" waits for: the newest run's report, or the empty
// window, on screen), with the page's history call on the way (the rows,
// and the newest run's view with them).
import { launchBrowser, startServer } from "../tests/e2e/support.mjs";
import { emptyHome, historySizes, importedHome, load, median, mib, removeHome, stopServer } from "./history_home.mjs";
import { marksOf, newMarkedPage } from "./page_marks.mjs";

const [roundsArg, ...archives] = process.argv.slice(2);
const rounds = Number(roundsArg);
if (!(rounds > 0) || archives.length === 0) {
  console.error("usage: ZINDRA_BIN=… node bench/archive_startup.mjs ROUNDS ARCHIVE.json...");
  process.exit(2);
}

async function startOnce(browser, home, full) {
  const { server, address } = startServer(home);
  try {
    const url = await address;
    const page = await newMarkedPage(browser);
    await page.addInitScript(() =>
      window.__paintedWhen(() => document.querySelector('[data-testid="report"]') !== null).then((time) => {
        window.__reportPainted = time;
      }),
    );
    await page.goto(url);
    await page.waitForFunction(() => window.__marks.some((mark) => mark.command === "ui_ready"), null, { timeout: 120000 });
    const [ready] = await marksOf(page, "ui_ready");
    const [list] = await marksOf(page, "list_runs");
    if (full) await page.waitForFunction(() => window.__reportPainted !== undefined, null, { timeout: 120000 });
    const result = {
      ready: ready.sent,
      painted: full ? await page.evaluate(() => window.__reportPainted) : null,
      list: list.read - list.sent,
      listBytes: list.bytes,
      opens: (await marksOf(page, "open_run")).length,
    };
    if (full && result.opens > 0) throw new Error("the newest run did not come with the rows");
    await page.context().close();
    return result;
  } finally {
    await stopServer(server);
  }
}

console.log(`load average at the start: ${load()}`);
const homes = archives.map((archive) => {
  // The import timed on its own, three times on fresh homes; the last one is kept.
  const imports = [];
  let prepared;
  for (let i = 0; i < 3; i += 1) {
    if (prepared) removeHome(prepared.home);
    prepared = importedHome(archive);
    imports.push(prepared.importMs);
  }
  const sizes = historySizes(prepared.home);
  console.log(
    `${archive}: ${prepared.runs} runs imported by \`zindra cmd list_runs\` in median ${median(imports).toFixed(0)} ms ` +
      `(${imports.map((v) => v.toFixed(0)).join(", ")}); archive.json ${mib(sizes.archive)}, ` +
      `history.db ${mib(sizes.database)} (${(sizes.database / sizes.archive).toFixed(2)}×)`,
  );
  return { archive, home: prepared.home, starts: [] };
});

const browser = await launchBrowser();
const empty = [];
try {
  for (let round = 0; round < rounds; round += 1) {
    const home = emptyHome();
    try {
      empty.push(await startOnce(browser, home, false));
    } finally {
      removeHome(home);
    }
    for (const full of homes) full.starts.push(await startOnce(browser, full.home, true));
  }
} finally {
  await browser.close();
  for (const full of homes) removeHome(full.home);
}

const figures = (starts, key) => starts.map((start) => start[key].toFixed(0)).join(", ");
const emptyReady = median(empty.map((start) => start.ready));
console.log(
  `empty history: ready median ${emptyReady.toFixed(0)} ms (${figures(empty, "ready")}); ` +
    `list_runs ${median(empty.map((start) => start.list)).toFixed(1)} ms`,
);
for (const full of homes) {
  const ready = median(full.starts.map((start) => start.ready));
  console.log(
    `${full.archive}: ready median ${ready.toFixed(0)} ms (${figures(full.starts, "ready")}), ` +
      `ratio ${(ready / emptyReady).toFixed(2)}; report painted ${median(full.starts.map((s) => s.painted)).toFixed(0)} ms; ` +
      `list_runs with the newest run ${median(full.starts.map((s) => s.list)).toFixed(1)} ms ` +
      `(${(full.starts[0].listBytes / 1024).toFixed(0)} KiB answer)`,
  );
}
console.log(`load average at the end: ${load()}`);
