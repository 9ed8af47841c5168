// Two `zindra serve` on one data folder, each in its own browser page, as a
// seller with the window and a browser tab open at once: a demo run in each,
// and both drawers show both runs without a reload.
// Usage: node two_doors.mjs (ZINDRA_BIN names the binary).
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { check, checkAccessibility, launchBrowser, startServer } from "./support.mjs";

async function researchOnDemo(page, url, keyword) {
  await page.goto(url);
  await page.getByTestId("setup-demo").click();
  await page.getByTestId("keyword").fill(keyword);
  await page.getByTestId("start-research").click();
  await page.waitForFunction(() => document.querySelector('[data-testid="status-text"]')?.textContent === "完成", null, {
    timeout: 120000,
  });
}

async function drawerTitles(page) {
  if ((await page.getByTestId("history-drawer").count()) === 0) await page.getByTestId("history-toggle").click();
  return page.locator(".history-title").allInnerTexts();
}

// The drawer follows the other door by itself; a second and a bit is its
// promise, the rest is room for a loaded machine.
async function waitForTitles(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll(".history-title").length === n, count, { timeout: 10000 });
}

const home = mkdtempSync(join(tmpdir(), "zindra-e2e-doors-"));
const first = startServer(home);
const second = startServer(home);
let browser;
try {
  const [urlA, urlB] = await Promise.all([first.address, second.address]);
  browser = await launchBrowser();
  const pageA = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  const pageB = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  await Promise.all([researchOnDemo(pageA, urlA, "空气炸锅"), researchOnDemo(pageB, urlB, "风扇")]);
  check(true, "a demo run finished in each of two servers on one data folder");

  await drawerTitles(pageA);
  await waitForTitles(pageA, 2);
  await drawerTitles(pageB);
  await waitForTitles(pageB, 2);
  const titlesA = (await drawerTitles(pageA)).sort();
  const titlesB = (await drawerTitles(pageB)).sort();
  check(
    JSON.stringify(titlesA) === JSON.stringify(titlesB) && titlesA.some((t) => t.startsWith("空气炸锅")) && titlesA.some((t) => t.startsWith("风扇")),
    `both drawers show both runs (${titlesA.join(" / ")})`,
  );

  // A run deleted through one door leaves the other's drawer too.
  await pageB.getByRole("button", { name: "删除 空气炸锅" }).click();
  await waitForTitles(pageA, 1);
  check((await drawerTitles(pageA))[0]?.startsWith("风扇"), "a delete in one door shows in the other");
  await checkAccessibility(pageA, "the drawer kept in step with another door");
} finally {
  await browser?.close();
  first.server.kill("SIGTERM");
  second.server.kill("SIGTERM");
  rmSync(home, { recursive: true, force: true });
}
