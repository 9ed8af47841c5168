// The history in the page, in browser mode (`zindra serve` and headless
// chromium) with a full history: a drawer row clicked to its report painted,
// and a finished run to its new row painted in the open drawer.
//
//   ZINDRA_BIN=build/release/zindra node bench/history_page.mjs ROUNDS ARCHIVE.json...
//
// Each archive (from bench/archive_gen.mjs) is imported into a home of its
// own. Opening: ROUNDS rows, none of them the run on show, each clicked in
// the page, timed from the click to the frame after its report was painted,
// with the `open_run` call on the way. Recording: ROUNDS demo researches
// started from the keyword field with the drawer open, timed from the page
// having read `run_research`'s answer to the run's row in the page and to
// the frame after it was painted (the native side's part, from the run's end
// to that answer, is history_bench's RecordAndAnswer); and on to the
// `list_runs` that follows.
// Openings go first: the demo runs recorded after them push the archive's
// oldest runs out.
import { launchBrowser, startServer } from "../tests/e2e/support.mjs";
import { importedHome, load, median, removeHome, stopServer } from "./history_home.mjs";
import { marksOf, newMarkedPage } from "./page_marks.mjs";

const [roundsArg, ...archives] = process.argv.slice(2);
const rounds = Number(roundsArg);
if (!(rounds > 0) || archives.length === 0) {
  console.error("usage: ZINDRA_BIN=… node bench/history_page.mjs ROUNDS ARCHIVE.json...");
  process.exit(2);
}

// `promise`, or a failure saying what `describe()` answers once `ms` have passed.
async function within(promise, ms, describe) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(async () => reject(new Error(await describe())), ms);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

async function openDrawer(page) {
  if ((await page.getByTestId("history-drawer").count()) === 0) await page.getByTestId("history-toggle").click();
  await page.getByTestId("history-item").first().waitFor();
}

// In the page: clicks the row at `index` (skipping the one on show) and
// answers the click's time and the paint of that run's report.
async function clickRow(index) {
  const items = [...document.querySelectorAll('[data-testid="history-item"]')].filter(
    (item) => item.getAttribute("aria-current") !== "true",
  );
  const item = items[index % items.length];
  const keyword = item.querySelector(".history-title").textContent.split(" · ")[0];
  const painted = window.__paintedWhen(() =>
    document.querySelector('[data-testid="report"] .report-kicker span')?.textContent.startsWith(`${keyword} · `),
  );
  const clicked = performance.now();
  item.click();
  return { clicked, painted: await painted };
}

async function openings(page) {
  const results = [];
  for (let round = 0; round < rounds; round += 1) {
    await openDrawer(page);
    const { clicked, painted } = await page.evaluate(clickRow, 3 * round + 1);
    const open = (await marksOf(page, "open_run")).at(-1);
    results.push({ total: painted - clicked, call: open.read - open.sent, after: painted - open.read, bytes: open.bytes });
  }
  return results;
}

async function recordings(page) {
  const results = [];
  for (let round = 0; round < rounds; round += 1) {
    await openDrawer(page);
    const keyword = `记录${round}`;
    const rowShown = page.evaluate(
      (word) =>
        window.__shownWhen(() =>
          [...document.querySelectorAll('[data-testid="history-drawer"] .history-title')].some((title) =>
            title.textContent.startsWith(`${word} · `),
          ),
        ),
      keyword,
    );
    await page.getByTestId("keyword").fill(keyword);
    await page.getByTestId("keyword").press("Enter");
    const { seen, painted } = await within(rowShown, 120000, async () => {
      const status = await page.getByTestId("status-text").innerText();
      return `the research of ${keyword} put no row in the drawer in 120 s (status: ${status})`;
    });
    const answer = (await marksOf(page, "run_research")).at(-1);
    // The native list the store reads after putting the row up itself.
    await page.waitForFunction(
      (since) => window.__marks.some((mark) => mark.command === "list_runs" && mark.sent >= since && mark.read),
      answer.read,
    );
    const list = (await marksOf(page, "list_runs")).find((mark) => mark.sent >= answer.read);
    results.push({
      page: painted - answer.read,
      inPage: seen - answer.read,
      reading: answer.read - answer.arrived,
      listed: list.read - answer.read,
      bytes: answer.bytes,
    });
  }
  return results;
}

const ms = (results, key) => `${median(results.map((r) => r[key])).toFixed(1)} ms`;
const kib = (results) => `${(median(results.map((r) => r.bytes)) / 1024).toFixed(0)} KiB`;

console.log(`load average at the start: ${load()}`);
const browser = await launchBrowser();
try {
  for (const archive of archives) {
    const { home, runs } = importedHome(archive);
    const { server, address } = startServer(home);
    try {
      const page = await newMarkedPage(browser);
      await page.goto(await address);
      await page.waitForFunction(() => window.__marks.some((mark) => mark.command === "ui_ready"), null, { timeout: 120000 });
      const opened = await openings(page);
      console.log(
        `${archive} (${runs} runs): row clicked → report painted median ${ms(opened, "total")} ` +
          `(${opened.map((r) => r.total.toFixed(0)).join(", ")}); open_run ${ms(opened, "call")} ` +
          `(${kib(opened)} answer), answer read → painted ${ms(opened, "after")}`,
      );
      const recorded = await recordings(page);
      console.log(
        `${archive}: run_research answer read → drawer row in the page median ${ms(recorded, "inPage")} ` +
          `(${recorded.map((r) => r.inPage.toFixed(1)).join(", ")}), painted ${ms(recorded, "page")} ` +
          `(${recorded.map((r) => r.page.toFixed(1)).join(", ")}); answer arrived → read ${ms(recorded, "reading")} ` +
          `(${kib(recorded)}); answer read → list_runs read ${ms(recorded, "listed")}`,
      );
      await page.context().close();
    } finally {
      await stopServer(server);
      removeHome(home);
    }
  }
} finally {
  await browser.close();
}
console.log(`load average at the end: ${load()}`);
