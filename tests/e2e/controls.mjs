// The window's controls pressed as a seller presses them, in Debian's
// chromium against `zindra serve`: stops during the countdown, a source that
// never answers, a follow-up, a resumed demo run, a keyword beyond the bound
// and a long one in a 700-pixel window. Usage: node controls.mjs (ZINDRA_BIN
// names the binary; ZINDRA_SHOTS, a folder, keeps a screenshot of each state).
import { createServer } from "node:http";
import { startFakeOpenRouter } from "./fake_openrouter.mjs";
import { check, checkAccessibility, withServeSession } from "./support.mjs";

const shots = process.env.ZINDRA_SHOTS;

async function shot(page, name) {
  if (shots) await page.screenshot({ path: `${shots}/${name}.png` });
}

const statusText = (page) => page.getByTestId("status-text").innerText();

async function waitForStatus(page, texts, timeout = 60000) {
  try {
    await page.waitForFunction(
      (wanted) => wanted.includes(document.querySelector('[data-testid="status-text"]')?.textContent ?? ""),
      Array.isArray(texts) ? texts : [texts],
      { timeout },
    );
  } catch (failure) {
    console.log(`status bar: ${await statusText(page).catch(() => "(none)")}`);
    throw failure;
  }
}

async function waitForIdle(page) {
  await page.getByTestId("start-research").waitFor({ timeout: 120000 });
}

async function logLines(page) {
  if ((await page.getByTestId("log-drawer").count()) === 0) await page.getByTestId("log-toggle").click();
  const lines = await page.locator('[data-testid="log-drawer"] li').allInnerTexts();
  await page.getByTestId("log-toggle").click();
  return lines;
}

async function command(page, name, args) {
  return page.evaluate(
    async ({ name, args }) => {
      const response = await fetch(`/api/cmd/${name}`, {
        method: "POST",
        body: JSON.stringify(args),
        headers: { "Content-Type": "application/json" },
        credentials: "same-origin",
      });
      const envelope = await response.json();
      if (!envelope.ok) throw new Error(`${name}: ${envelope.error}`);
      return envelope.value;
    },
    { name, args },
  );
}

// Every element of `selector` lies inside `container` from left to right.
async function insideHorizontally(page, selector, container) {
  return page.evaluate(
    ({ selector, container }) => {
      const box = document.querySelector(container)?.getBoundingClientRect();
      if (!box) return false;
      return [...document.querySelectorAll(selector)].every((element) => {
        const rect = element.getBoundingClientRect();
        return rect.left >= box.left - 0.5 && rect.right <= box.right + 0.5;
      });
    },
    { selector, container },
  );
}

async function linesOf(page, selector) {
  return page.$eval(selector, (element) => {
    const style = getComputedStyle(element);
    return Math.round(element.getBoundingClientRect().height / parseFloat(style.lineHeight));
  });
}

// 1. Ten stops at "2s 后搜索": each ends in the brief of a search stopped at
// once, none as a complete run.
async function stopsDuringTheCountdown(page) {
  const outcomes = [];
  for (let i = 0; i < 10; i += 1) {
    await page.getByTestId("keyword").fill("空气炸锅");
    await page.getByTestId("start-research").click();
    await page.waitForFunction(() => document.querySelector('[data-testid="pack-label"]')?.textContent === "2s 后搜索");
    await page.getByTestId("abort-research").click();
    await waitForIdle(page);
    outcomes.push(await statusText(page));
  }
  check(outcomes.every((text) => text === "不完整 brief"), `ten stops at "2s 后搜索" end in incomplete briefs (${[...new Set(outcomes)].join(", ")})`);
  const { runs } = await command(page, "list_runs", {});
  check(runs.length === 10 && runs.every((run) => run.incomplete && run.videoCount === 0), "no stopped run was recorded as complete");
  const gap = await page.locator(".report-gap").innerText();
  check(gap === "缺口：搜索中途停止；还没搜到视频", `the report is the search stopped at once (${gap})`);
  await shot(page, "controls-01-stopped");
}

// 3 and 7: a whole demo run has no video links, and a follow-up's answer is
// scrolled into sight while the follow-up field keeps the focus.
async function followUpInSight(page) {
  await page.getByTestId("keyword").fill("空气炸锅");
  await page.getByTestId("start-research").click();
  await waitForStatus(page, "完成");
  const report = page.locator('[data-testid="report"]');
  check((await report.locator("a").count()) === 0, "a demo report links no video");
  check((await report.locator(".report-block.lead h2").innerText()) === "该拍这三条", 'three angles are headed "该拍这三条"');
  const numbers = await report.getByTestId("number-count").innerText();
  check(/^数字核对：(\d+)\/\1 个数字对得上样本$/.test(numbers), `the demo brief's figures all hold (${numbers})`);
  await page.getByTestId("paper").evaluate((paper) => (paper.scrollTop = 0));
  await page.getByTestId("follow-up").fill("东马运费怎么拍？");
  await page.getByTestId("follow-up").press("Enter");
  await waitForStatus(page, "追问完成");
  await page.waitForTimeout(800); // a smooth scroll runs its course
  const seen = await page.evaluate(() => {
    const paper = document.querySelector('[data-testid="paper"]').getBoundingClientRect();
    const answer = [...document.querySelectorAll(".thread .bubble.assistant")].at(-1).getBoundingClientRect();
    return answer.top >= paper.top && answer.top < paper.bottom;
  });
  check(seen, "the follow-up's answer is scrolled into sight");
  check(
    (await page.evaluate(() => document.activeElement?.getAttribute("data-testid"))) === "follow-up",
    "the follow-up field keeps the focus",
  );
  await shot(page, "controls-03-follow-up");
}

// 4: a demo run resumed after a pause is labelled with the demo brain.
async function resumedDemoLabel(page) {
  await page.getByTestId("keyword").fill("风扇");
  await page.getByTestId("start-research").click();
  await page.waitForFunction(() => document.querySelector('[data-testid="pack-label"]')?.textContent?.endsWith("s 后搜索"));
  await page.getByTestId("pack-edit").click();
  await waitForStatus(page, "改词包后按回车继续");
  const labels = [];
  await page.exposeFunction("zindraLabel", (text) => labels.push(text));
  await page.evaluate(() => {
    const seen = () => {
      const note = document.querySelector(".run-progress-note");
      if (note) window.zindraLabel(note.textContent);
    };
    new MutationObserver(seen).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await page.getByTestId("keyword").press("Enter");
  await waitForStatus(page, "完成");
  check(labels.length > 0 && labels.every((label) => label === "脑子：演示"), `the resumed demo run reads 脑子：演示 (${[...new Set(labels)].join(", ")})`);
}

// 6 and 8: a keyword beyond the bound is refused with the engine's line; a
// long one at the bound, in a 700-pixel window, wraps or is shortened
// everywhere it shows, and the pack's estimate goes below the terms.
async function longKeyword(page) {
  const tooLong = "空气炸锅" + "AirFryerDigital5L".repeat(6).slice(0, 97);
  await page.getByTestId("keyword").fill(tooLong);
  check((await page.getByTestId("keyword").getAttribute("aria-invalid")) === "true", "the field marks a keyword beyond the bound");
  await page.getByTestId("start-research").click();
  check(
    (await statusText(page)) === "关键词太长：最多 100 个字，现在 101 个。写一个品类或卖点词就好。",
    "a start with 101 characters is refused with the engine's line",
  );
  check((await page.getByTestId("run-progress").count()) === 0, "nothing runs");

  await page.setViewportSize({ width: 700, height: 860 });
  const keyword = tooLong.slice(0, 100);
  await page.getByTestId("keyword").fill(keyword);
  await page.getByTestId("start-research").click();
  await page.waitForFunction(() => document.querySelector('[data-testid="pack-label"]')?.textContent === "3s 后搜索");
  await page.getByTestId("pack-edit").click();
  await waitForStatus(page, "改词包后按回车继续");
  await page.getByTestId("pack-estimate").waitFor();
  const placed = await page.evaluate(() => {
    const bar = document.querySelector('[data-testid="pack-bar"]').getBoundingClientRect();
    const estimate = document.querySelector('[data-testid="pack-estimate"]').getBoundingClientRect();
    const terms = document.querySelector(".pack-terms").getBoundingClientRect();
    return { inside: estimate.right <= bar.right + 0.5, below: estimate.top >= terms.bottom - 0.5 };
  });
  check(placed.inside && placed.below, `at 700 px the estimate wraps below the terms, whole (${JSON.stringify(placed)})`);
  check(await insideHorizontally(page, '[data-testid="chip"]', '[data-testid="pack-bar"]'), "a long term's chip is shortened inside the bar");
  await shot(page, "controls-06-pack-700");
  await checkAccessibility(page, "the paused pack in a 700px window");
  await page.getByTestId("keyword").press("Enter");
  await waitForStatus(page, "完成");

  const kicker = await linesOf(page, ".report-kicker-word");
  check(kicker <= 2, `the report's kicker stops at two lines (${kicker})`);
  check(
    await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
    "nothing pushes the window wider than 700 px",
  );
  const paperFits = await page.getByTestId("paper").evaluate((paper) => paper.scrollWidth <= paper.clientWidth);
  check(paperFits, "the report fits the paper's width");
  check(await insideHorizontally(page, ".status-bar > *", ".status-bar"), "the status bar keeps its parts inside");
  await shot(page, "controls-06-report-700");
  await checkAccessibility(page, "a report of a 100-character keyword at 700 px");
  await page.getByTestId("history-toggle").click();
  const title = await linesOf(page, ".history-row .history-title");
  check(title <= 2, `a history row's title stops at two lines (${title})`);
  await shot(page, "controls-06-history-700");
  await page.keyboard.press("Escape");
  await page.setViewportSize({ width: 1280, height: 860 });
}

async function demoPart({ url, browser }) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.goto(url);
  await page.getByTestId("setup-demo").click();
  await page.getByTestId("keyword").waitFor();
  await stopsDuringTheCountdown(page);
  await followUpInSight(page);
  await resumedDemoLabel(page);
  await longKeyword(page);
}

// A server that takes every connection and never answers.
async function startSilentServer() {
  const server = createServer(() => {});
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/mcp`,
    close: () => {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// 2 and 5: a custom source is named by its host, and while it connects the
// panel says so, counting from the end of the countdown.
async function connectingPart(gateway, silent) {
  await withServeSession(
    async ({ url, browser }) => {
      const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
      await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
      await page.goto(url);
      await page.waitForFunction(() => !location.search.includes("token="));
      await command(page, "set_secret", { key: "openrouter_key", value: "sk-e2e-test" });
      await page.evaluate((mcp) => {
        localStorage.setItem(
          "zindra.ui.settings",
          JSON.stringify({ setupComplete: true, brainKind: "openrouter", handsKind: "custom", customMcpUrl: mcp, country: "MY" }),
        );
      }, silent.url);
      await page.reload();
      const host = new URL(silent.url).host;
      const empty = await page.getByTestId("empty-state").locator("p").innerText();
      check(empty === `Brief 会出现在这里。跑完会自动留在本机历史。TikTok 数据走 ${host}。`, `the empty window names the custom source (${empty})`);

      await page.getByTestId("keyword").fill("空气炸锅");
      await page.getByTestId("start-research").click();
      await page.waitForFunction(() => document.querySelector('[data-testid="progress-message"]')?.textContent === "正在连接数据源…", null, {
        timeout: 30000,
      });
      check((await page.getByTestId("pack-label").innerText()) === "词包", "the countdown's label is gone once it has ended");
      await page.waitForFunction(() => document.querySelector(".run-progress-elapsed")?.textContent === "这一步已 3 秒", null, { timeout: 15000 });
      check(/^正在连接数据源… · 已 \d 秒$/.test(await statusText(page)), `the status bar counts the connection (${await statusText(page)})`);
      await shot(page, "controls-02-connecting");
      await checkAccessibility(page, "a run connecting to its source");
      await page.getByTestId("abort-research").click();
      await waitForStatus(page, "不完整 brief", 30000);
      check((await page.locator(".report-gap").innerText()) === "缺口：连接数据源时停止；还没搜到视频", "a stop while connecting ends in an incomplete brief");
      const lines = await logLines(page);
      check(lines.includes(`开始研究（${host} 真数据）`) && !lines.some((line) => line.includes("TikHub")), "the log names the custom source, never TikHub");
    },
    { ZINDRA_OPENROUTER_BASE: gateway.base },
  );
}

await withServeSession(demoPart);
const gateway = await startFakeOpenRouter();
const silent = await startSilentServer();
try {
  await connectingPart(gateway, silent);
} finally {
  await silent.close();
  await gateway.close();
}
