// Browser mode end to end: `zindra serve` with a throw-away home, driven in
// Debian's chromium. Usage: node browser_mode.mjs (ZINDRA_BIN names the binary).
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const binary = process.env.ZINDRA_BIN;
const browserPath = process.env.ZINDRA_CHROMIUM ?? "/usr/bin/chromium";
if (!binary) throw new Error("ZINDRA_BIN must name the zindra binary");

function check(condition, what) {
  if (!condition) throw new Error(`failed: ${what}`);
  console.log(`ok: ${what}`);
}

function startServer(home) {
  const env = { ...process.env, HOME: home, DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent-zindra-bus" };
  delete env.XDG_DATA_HOME;
  const server = spawn(binary, ["serve", "--port", "0", "--no-open"], { env, stdio: ["ignore", "pipe", "inherit"] });
  const address = new Promise((resolve, reject) => {
    const lines = createInterface({ input: server.stdout });
    lines.once("line", (line) => resolve(line.trim()));
    server.once("exit", (code) => reject(new Error(`zindra serve ended early with ${code}`)));
    setTimeout(() => reject(new Error("zindra serve printed no address in 30 s")), 30000);
  });
  return { server, address };
}

const home = mkdtempSync(join(tmpdir(), "zindra-e2e-"));
const { server, address } = startServer(home);
let browser;
try {
  const url = await address;
  check(/^http:\/\/127\.0\.0\.1:\d+\/\?token=[A-Za-z0-9_-]{22,}$/.test(url), `serve printed its address (${url.replace(/token=.*/, "token=…")})`);
  const args = process.getuid?.() === 0 ? ["--no-sandbox"] : [];
  browser = await chromium.launch({ executablePath: browserPath, headless: true, args });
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
} finally {
  await browser?.close();
  server.kill("SIGTERM");
  rmSync(home, { recursive: true, force: true });
}
