// Shared by the browser tests: `zindra serve` with a throw-away home, and
// Debian's chromium driven by playwright-core. ZINDRA_BIN names the binary.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

export const binary = process.env.ZINDRA_BIN;
const browserPath = process.env.ZINDRA_CHROMIUM ?? "/usr/bin/chromium";
if (!binary) throw new Error("ZINDRA_BIN must name the zindra binary");

export function check(condition, what) {
  if (!condition) throw new Error(`failed: ${what}`);
  console.log(`ok: ${what}`);
}

// Starts `zindra serve` on a free port; `env` adds to (or, with undefined
// values, removes from) the server's environment.
export function startServer(home, env = {}) {
  const serverEnv = { ...process.env, HOME: home, DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent-zindra-bus" };
  delete serverEnv.XDG_DATA_HOME;
  for (const [name, value] of Object.entries(env)) {
    if (value === undefined) delete serverEnv[name];
    else serverEnv[name] = value;
  }
  const server = spawn(binary, ["serve", "--port", "0", "--no-open"], {
    env: serverEnv,
    stdio: ["ignore", "pipe", "inherit"],
  });
  const address = new Promise((resolve, reject) => {
    const lines = createInterface({ input: server.stdout });
    lines.once("line", (line) => resolve(line.trim()));
    server.once("exit", (code) => reject(new Error(`zindra serve ended early with ${code}`)));
    setTimeout(() => reject(new Error("zindra serve printed no address in 30 s")), 30000);
  });
  return { server, address };
}

export function launchBrowser() {
  const args = process.getuid?.() === 0 ? ["--no-sandbox"] : [];
  args.push("--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run");
  return chromium.launch({ executablePath: browserPath, headless: true, args });
}

// Runs `body(context)` against a fresh server and browser, and always cleans
// up: the browser, the server and the throw-away home.
export async function withServeSession(body, env = {}) {
  const home = mkdtempSync(join(tmpdir(), "zindra-e2e-"));
  const { server, address } = startServer(home, env);
  let browser;
  try {
    const url = await address;
    browser = await launchBrowser();
    return await body({ url, home, browser, server });
  } finally {
    await browser?.close();
    server.kill("SIGTERM");
    rmSync(home, { recursive: true, force: true });
  }
}

// The one colour pair the style prescribes for secondary text on the paper
// (#7a6a52 on #f4ead0, 4.36:1): known, and the only contrast finding allowed.
const knownContrastPair = { foreground: "#7a6a52", background: "#f4ead0" };

function isKnownContrast(node) {
  const data = node.any?.find((check) => check.id === "color-contrast")?.data;
  return (
    data?.fgColor?.toLowerCase() === knownContrastPair.foreground &&
    data?.bgColor?.toLowerCase() === knownContrastPair.background
  );
}

// Runs axe-core in the page and fails on any violation but the known
// contrast pair. The source goes in through the debugging protocol, since a
// script tag would be refused by the page's strict content policy.
export async function checkAccessibility(page, what) {
  if (!(await page.evaluate(() => "axe" in window))) {
    const axePath = new URL("./node_modules/axe-core/axe.min.js", import.meta.url);
    await page.evaluate(readFileSync(axePath, "utf8"));
  }
  const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
  const problems = [];
  for (const violation of results.violations) {
    const nodes = violation.nodes.filter((node) => !(violation.id === "color-contrast" && isKnownContrast(node)));
    for (const node of nodes) problems.push(`${violation.id}: ${node.target.join(" ")} — ${node.failureSummary ?? ""}`);
  }
  if (problems.length > 0) console.log(problems.join("\n"));
  check(problems.length === 0, `no accessibility violations: ${what}`);
}

// One bridge command through the same HTTP API the interface uses; a
// refusal throws with the command's name and its line.
export async function command(page, name, args) {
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
