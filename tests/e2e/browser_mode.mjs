// Browser mode end to end: `zindra serve` with a throw-away home, driven in
// Debian's chromium as a seller uses it: demo runs first, then a live run
// against the loopback MCP server that ZINDRA_TEST_MCP_URL names
// (tests/scripts/with_mcp_server.sh), with a fake model gateway of its own.
// Usage: node browser_mode.mjs (ZINDRA_BIN names the binary; ZINDRA_SHOTS, a
// folder, keeps a screenshot of each state there).
import { startFakeOpenRouter } from "./fake_openrouter.mjs";
import { check, checkAccessibility, withServeSession } from "./support.mjs";

const shots = process.env.ZINDRA_SHOTS;
const mcpUrl = process.env.ZINDRA_TEST_MCP_URL;

async function shot(page, name) {
  if (shots) await page.screenshot({ path: `${shots}/${name}.png` });
}

const statusText = (page) => page.getByTestId("status-text").innerText();
const logLines = (page) => page.locator('[data-testid="log-drawer"] li').allInnerTexts();

async function waitForStatus(page, text, timeout = 60000) {
  await page.waitForFunction(
    (wanted) => document.querySelector('[data-testid="status-text"]')?.textContent === wanted,
    text,
    { timeout },
  );
}

async function openLog(page) {
  if ((await page.getByTestId("log-drawer").count()) === 0) await page.getByTestId("log-toggle").click();
}

async function closeOverlays(page) {
  for (let i = 0; i < 3; i += 1) await page.keyboard.press("Escape");
}

// The first start: the setup, then straight into the demo.
async function throughSetup(page) {
  await page.getByTestId("setup").waitFor();
  check(true, "a fresh home opens on the first-run setup");
  await page.getByTestId("setup-demo").click();
  await page.getByTestId("keyword").waitFor();
  check((await page.getByTestId("keyword").inputValue()) === "空气炸锅", 'the window opens with "空气炸锅" to try');
}

async function demoPart({ url, browser }) {
  check(/^http:\/\/127\.0\.0\.1:\d+\/\?token=[A-Za-z0-9_-]{22,}$/.test(url), `serve printed its address (${url.replace(/token=.*/, "token=…")})`);
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  await page.goto(url);
  check((await page.getAttribute("html", "lang")) === "zh-Hans", 'the page language is "zh-Hans"');
  check((await page.title()) === "Zindra", 'the title is "Zindra"');
  await page.waitForFunction(() => !location.search.includes("token="));
  check(true, "the token left the visible address");
  await page.waitForSelector('link[rel="stylesheet"][href^="https://fonts.googleapis.com/"]', { state: "attached" });
  check(true, "the web-font stylesheet is added once the interface is up");

  await throughSetup(page);
  check(
    (await page.evaluate(() => document.activeElement?.getAttribute("data-testid"))) === "keyword",
    "the keyword field has the keyboard when the window opens",
  );
  check((await statusText(page)).startsWith("演示"), "the status bar says the window is on demo data");
  await shot(page, "01-empty");
  await checkAccessibility(page, "the empty window");

  // 1. A research through the whole countdown.
  await page.getByTestId("start-research").click();
  await page.getByTestId("run-progress").waitFor();
  await page.waitForFunction(() => document.querySelector('[data-testid="pack-label"]')?.textContent === "3s 后搜索");
  check(true, 'the pack bar counts down from "3s 后搜索"');
  await shot(page, "02-countdown");
  await checkAccessibility(page, "a running research with its word pack");
  await page.getByTestId("report").waitFor({ timeout: 60000 });
  await waitForStatus(page, "完成");
  await openLog(page);
  const countdown = (await logLines(page)).filter((line) => line.startsWith("词包可改"));
  check(
    JSON.stringify(countdown) === JSON.stringify(["词包可改，1s 后搜索", "词包可改，2s 后搜索", "词包可改，3s 后搜索"]),
    "the log holds the three countdown lines",
  );
  check((await logLines(page)).filter((line) => line === "脑子：演示").length === 2, 'the log names the brain twice ("脑子：演示")');
  await shot(page, "03-report");
  await checkAccessibility(page, "a report with the log drawer open");
  await closeOverlays(page);

  // 2. A pause during the countdown, a term switched off, the market
  // switched, Enter to go on: the pack made for Malaysia is searched in
  // Singapore.
  await page.getByTestId("keyword").fill("风扇");
  await page.getByTestId("start-research").click();
  await page.waitForFunction(() => document.querySelector('[data-testid="pack-label"]')?.textContent?.endsWith("s 后搜索"));
  await page.getByTestId("pack-edit").click();
  await waitForStatus(page, "改词包后按回车继续");
  check(true, 'editing the pack stops before the search with "改词包后按回车继续"');
  const chips = page.getByTestId("chip");
  const dropped = await chips.nth(1).innerText();
  await chips.nth(1).click();
  check((await chips.nth(1).getAttribute("class")) === "chip off", `the chip "${dropped}" is switched off`);
  await page.getByTestId("market-SG").click();
  await shot(page, "04-paused");
  await page.getByTestId("keyword").press("Enter");
  await waitForStatus(page, "完成");
  await openLog(page);
  const searched = (await logLines(page)).filter((line) => line.startsWith("正在搜新加坡视频："));
  check(searched.length > 0 && !searched.some((line) => line.endsWith(`：${dropped}`)), `the resumed search left out "${dropped}"`);
  await closeOverlays(page);

  // 3. The history: two runs, the newest marked as shown.
  await page.getByTestId("history-toggle").click();
  const items = page.getByTestId("history-item");
  check((await items.count()) === 2, "the history drawer lists the two runs");
  check((await items.nth(0).innerText()).startsWith("风扇 · 新加坡 · 演示"), "the newest run is on top, marked as demo");
  await shot(page, "05-history");
  await checkAccessibility(page, "the history drawer");

  // 4. A follow-up on the older run moves it to the top.
  await items.nth(1).click();
  await page.getByTestId("history-drawer").waitFor({ state: "detached", timeout: 5000 });
  check(true, "opening a run closes the drawer");
  await waitForStatus(page, "本地历史 · 演示数据 · 追问不重新搜");
  await page.getByTestId("follow-up").fill("大家最抱怨什么？");
  await page.getByTestId("follow-up").press("Enter");
  await waitForStatus(page, "追问完成");
  check(true, 'a follow-up ends with "追问完成"');
  await shot(page, "06-follow-up");

  // 5. A reload opens on the newest run: the one just questioned.
  await page.reload();
  await page.getByTestId("report").waitFor();
  await waitForStatus(page, "本地历史 · 演示数据 · 追问不重新搜");
  check((await page.getByTestId("keyword").inputValue()) === "空气炸锅", "after a reload the window shows the newest run");
  check(
    ((await page.getByTestId("market-MY").getAttribute("class")) ?? "").split(/\s+/).includes("on"),
    "the market follows the run that was opened",
  );

  // 6. Deleting both runs empties the history; the shown report stays.
  await page.getByTestId("history-toggle").click();
  await page.getByRole("button", { name: "删除 空气炸锅" }).click();
  await page.getByRole("button", { name: "删除 风扇" }).click();
  const drawer = await page.getByTestId("history-drawer").innerText();
  check(drawer === "还没有留下研究。跑完一场会自动写在这儿，不用点存储。", "the emptied history says so");
  check((await page.getByTestId("report").count()) === 1, "the shown report stays after its run was deleted");
  // The drawer drops a row at once; the reload waits until the native
  // history has too, or it could cut the delete off on its way.
  await page.waitForFunction(async () => {
    const response = await fetch("/api/cmd/list_runs", {
      method: "POST",
      body: "{}",
      credentials: "same-origin",
      headers: { "Content-Type": "application/json" },
    });
    return (await response.json()).value?.runs?.length === 0;
  });
  await page.reload();
  await page.getByTestId("empty-state").waitFor();
  check(true, "after a reload with an empty history the window is empty");
  await checkAccessibility(page, "the window after the history was emptied");
}

// The custom MCP server and the model gateway, configured as the settings
// sheet would leave them; the keys go to the secret store through the API.
async function livePart(gateway) {
  await withServeSession(
    async ({ url, browser }) => {
      const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
      try {
        await liveRun(page, url, gateway);
      } catch (failure) {
        await showState(page);
        throw failure;
      }
    },
    { ZINDRA_OPENROUTER_BASE: gateway.base },
  );
}

// What the window said, for a failure's report.
async function showState(page) {
  await openLog(page).catch(() => {});
  const status = await statusText(page).catch(() => "(none)");
  const log = await logLines(page).catch(() => []);
  console.log(`status bar: ${status}\nlog, newest first:\n  ${log.join("\n  ")}`);
}

async function liveRun(page, url, gateway) {
  await page.goto(url);
  await page.waitForFunction(() => !location.search.includes("token="));
  await page.evaluate(
    async ({ mcp }) => {
      const secret = (key, value) =>
        fetch("/api/cmd/set_secret", {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ key, value }),
        }).then((response) => response.json());
      await secret("openrouter_key", "sk-e2e-test");
      await secret("custom_mcp_auth", "Bearer e2e");
      localStorage.setItem(
        "zindra.ui.settings",
        JSON.stringify({ setupComplete: true, brainKind: "openrouter", handsKind: "custom", customMcpUrl: mcp, country: "MY" }),
      );
    },
    { mcp: mcpUrl },
  );
  await page.reload();
  await page.getByTestId("keyword").waitFor();
  check((await page.getByTestId("keyword").getAttribute("placeholder")) === "输入中文词，回车开始", "the window is on live data");
  // A stop while the expansion's model call is in flight reaches it.
  gateway.holdWordPack(60000);
  await page.getByTestId("keyword").fill("空气炸锅");
  await page.getByTestId("keyword").press("Enter");
  await page.getByTestId("abort-research").waitFor();
  await page.waitForTimeout(700);
  await page.getByTestId("abort-research").click();
  await waitForStatus(page, "研究已中止。", 20000);
  check((await page.getByTestId("log-drawer").count()) === 1, "a stop during the expansion ends with 研究已中止。 and the log open");
  await closeOverlays(page);

  await page.getByTestId("keyword").press("Enter");
  await page.getByTestId("report").waitFor({ timeout: 120000 });
  await page.waitForFunction(
    () => ["完成", "不完整 brief"].includes(document.querySelector('[data-testid="status-text"]')?.textContent ?? ""),
    null,
    { timeout: 120000 },
  );
  const report = await page.getByTestId("report").innerText();
  await shot(page, "07-live-report");
  check(!report.includes("演示"), "the live report carries no demo marks");
  check(report.includes("货到付款"), "the live report is the gateway's brief");
  check(gateway.asked.length >= 3 && gateway.asked.every((a) => a.authorization === "Bearer sk-e2e-test"), "the gateway was asked with the stored key");
  // The gateway's brief claims shares of 8 videos: each is drawn against the
  // sample's own count, with the model's figure named beside it.
  const videos = Number(/(\d+) 条样本/.exec(await page.locator(".report-kicker-detail").innerText())?.[1]);
  const marks = await page.getByTestId("number-unchecked").allInnerTexts();
  check(
    videos !== 8 && marks.includes(`⚠ 模型写 3/8 条，样本是 ${videos} 条视频`),
    `the gateway's 3/8 is not drawn as fact over ${videos} videos (${marks[0] ?? "no mark"})`,
  );
  check(
    (await page.locator(".bars .bar-head em").first().innerText()).startsWith(`3/${videos} 条`),
    "the obstacle's bar shows the checked share",
  );
  check((await page.getByTestId("number-count").getAttribute("class")) === "report-check warn", "the head counts the failed figures");
  await page.locator(".bars").scrollIntoViewIfNeeded();
  await shot(page, "08-live-figures");
  await openLog(page);
  const host = new URL(mcpUrl).host;
  check((await logLines(page)).includes(`开始研究（${host} 真数据）`), "the run started on live data, naming the custom server");
  await checkAccessibility(page, "a live report");
}

// The live part is part of the test: without the server it fails, never skips.
check(Boolean(mcpUrl), "ZINDRA_TEST_MCP_URL names the loopback MCP server (run under tests/scripts/with_mcp_server.sh)");
await withServeSession(demoPart);
const gateway = await startFakeOpenRouter();
try {
  await livePart(gateway);
} finally {
  await gateway.close();
}
