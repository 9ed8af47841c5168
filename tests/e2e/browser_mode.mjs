// Browser mode end to end: `zindra serve` with a throw-away home, driven in
// Debian's chromium. Usage: node browser_mode.mjs (ZINDRA_BIN names the binary).
import { check, withServeSession } from "./support.mjs";

await withServeSession(async ({ url, browser }) => {
  check(/^http:\/\/127\.0\.0\.1:\d+\/\?token=[A-Za-z0-9_-]{22,}$/.test(url), `serve printed its address (${url.replace(/token=.*/, "token=…")})`);
  const page = await browser.newPage();
  await page.goto(url);

  check((await page.getAttribute("html", "lang")) === "zh-Hans", 'the page language is "zh-Hans"');
  check((await page.title()) === "Zindra", 'the title is "Zindra"');
  await page.waitForFunction(() => !location.search.includes("token="));
  check(true, "the token left the visible address");

  await page.waitForSelector('link[rel="stylesheet"][href^="https://fonts.googleapis.com/"]', { state: "attached" });
  check(true, "the web-font stylesheet is added once the interface is up");
  check(
    (await page.evaluate(() => document.activeElement?.getAttribute("data-testid"))) === "keyword",
    "the keyword field has the keyboard when the page opens",
  );
  await page.getByTestId("market-SG").click();
  await page.getByTestId("keyword").fill("空气炸锅");
  await page.getByTestId("start-research").click();
  await page.getByTestId("run-progress").waitFor({ timeout: 30000 });
  check(true, "the progress panel shows the running research");
  const brief = page.getByTestId("brief");
  await brief.waitFor({ timeout: 60000 });
  const briefText = await brief.innerText();
  check(briefText.includes("空气炸锅") && briefText.includes("新加坡"), "the brief for 空气炸锅 in Singapore is shown");

  await page.reload();
  await page.getByTestId("market-SG").waitFor();
  const marketClass = (await page.getByTestId("market-SG").getAttribute("class")) ?? "";
  check(marketClass.split(/\s+/).includes("on"), "the market setting survived a reload");
});
