// The first-run setup and the settings sheet in `zindra serve`, from an empty
// home: fake `claude` and `codex` tools, an OpenRouter-shaped model gateway
// and the test MCP server behind an authorisation gate. Usage (the MCP
// server comes from the wrapper):
//   tests/scripts/with_mcp_server.sh tests/scripts/run_browser_e2e.sh setup.mjs
import { chmodSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { check, checkAccessibility, withServeSession } from "./support.mjs";
import { gateRefusal, startAuthGate, startModelGateway } from "./fake_edges.mjs";

const mcpUrl = process.env.ZINDRA_TEST_MCP_URL;
if (!mcpUrl) throw new Error("ZINDRA_TEST_MCP_URL must name the test MCP server (run under with_mcp_server.sh)");

const openrouterKey = "sk-or-v1-e2e-gateway-key";
const mcpAuthorization = "Bearer e2e-mcp-token";
const screenshots = process.env.ZINDRA_E2E_SCREENSHOTS;

// Coding-agent tools that only know `--version`, where the look-up always
// searches: the login shell's profile may reset PATH, the home's bin may not.
function installFakeTools(home) {
  const bin = join(home, ".local", "bin");
  mkdirSync(bin, { recursive: true });
  for (const kind of ["claude", "codex"]) {
    const path = join(bin, kind);
    writeFileSync(path, `#!/bin/sh\n[ "$1" = "--version" ] && { echo "${kind} 0.0.1 (fake)"; exit 0; }\necho "fake ${kind}: unexpected call" >&2\nexit 3\n`);
    chmodSync(path, 0o755);
  }
  return bin;
}

async function shoot(page, name) {
  if (screenshots) await page.screenshot({ path: join(screenshots, `${name}.png`) });
}

const gateway = await startModelGateway(openrouterKey);
const gate = await startAuthGate(mcpUrl, mcpAuthorization);
try {
  await withServeSession(
    async ({ url, home, browser }) => {
      installFakeTools(home);
      const page = await browser.newPage({ viewport: { width: 1100, height: 760 } });
      await page.goto(url);
      const testId = (id) => page.getByTestId(id);

      // Welcome.
      await testId("setup").waitFor();
      check((await page.locator("h1").innerText()) === "先看一遍，再配 Key", "the setup opens on its welcome");
      check((await testId("setup-demo").innerText()) === "先看演示", 'the welcome offers "先看演示"');
      await shoot(page, "setup-welcome");
      await checkAccessibility(page, "the welcome");

      // Brain: Claude Code is chosen by itself (grok absent, claude before codex).
      await testId("setup-configure").click();
      await page.waitForSelector('[data-testid="brain-claude"][aria-pressed="true"]');
      check((await testId("brain-grok").count()) === 0 && (await testId("brain-codex").count()) === 1, "the scan lists Claude Code and Codex, no Grok CLI");
      check(
        (await testId("cli-presence").innerText()) === "检测到 Claude Code、Codex。默认用本机 CLI，也可以改走 OpenRouter。",
        "the presence line names the two tools",
      );
      check(await testId("setup-continue").isEnabled(), '"继续" is enabled once the scan answered');
      await shoot(page, "setup-brain");
      await checkAccessibility(page, "the brain step");

      await testId("setup-continue").click();
      await page.waitForFunction(() => document.querySelector("h1")?.textContent === "TikTok 数据");
      check(true, '"继续" checks Claude Code and moves to the data step');

      // Data: "完成" without a key is refused; "先用演示数据" finishes.
      await testId("setup-finish").click();
      await testId("setup-error").waitFor();
      check((await testId("setup-error").innerText()) === "没读到 Key。点一下输入框，重新粘贴一次。", '"完成" without a key is refused');
      await shoot(page, "setup-hands");
      await checkAccessibility(page, "the data step");

      await testId("setup-demo-data").click();
      await testId("keyword").waitFor();
      check((await testId("keyword").inputValue()) === "空气炸锅", 'the window opens with the query "空气炸锅"');
      const afterSetup = await page.evaluate(() => JSON.parse(localStorage.getItem("zindra.ui.settings") ?? "{}"));
      check(
        afterSetup.setupComplete === true && afterSetup.handsKind === "mock" && afterSetup.brainKind === "cli" && afterSetup.preferredCli === "claude",
        "the settings say: setup done, demo data, Claude Code",
      );

      // The settings sheet: OpenRouter with a typed key against the gateway.
      await testId("settings-toggle").click();
      const sheet = page.getByRole("dialog", { name: "设置" });
      await sheet.waitFor();
      check((await sheet.getAttribute("aria-modal")) === "true", "the sheet is a modal dialog named 设置");
      await testId("sheet-save").waitFor({ state: "visible" });
      await page.waitForFunction(() => !document.querySelector('[data-testid="sheet-save"]')?.disabled);
      await testId("brain-openrouter").click();
      await testId("openrouter-key").pressSequentially(openrouterKey, { delay: 15 });
      await page.waitForFunction(() => document.querySelector('[data-testid="catalogue-message"]')?.textContent?.startsWith("已加载"));
      check((await testId("catalogue-message").innerText()) === "已加载 3 个聊天模型", "the catalogue lists the gateway's three models");
      check(gateway.requests.length === 1 && gateway.requests[0].authorization === `Bearer ${openrouterKey}`, "typing the key asked for the catalogue once, with the whole key");
      const options = await testId("openrouter-model").locator("option").allInnerTexts();
      check(options.includes("OpenAI: GPT E2E · $1.00/M") && options.includes("Anthropic: Claude E2E · $3.00/M"), "the models are offered with their prices");
      check((await testId("openrouter-model").inputValue()) === "~openai/gpt-mini-latest", "the cheapest alias is chosen");
      await shoot(page, "sheet-brain");
      await checkAccessibility(page, "the sheet's brain tab");

      // Data tab: two calls at once, and back from demo data to a custom MCP server.
      await testId("sheet-tab-hands").click();
      check((await testId("parallel-calls").inputValue()) === "4", '"同时请求" starts at 4');
      await testId("parallel-calls").selectOption("2");
      await testId("toggle-demo-data").click();
      await testId("advanced").click();
      await testId("switch-source").click();
      await testId("mcp-url").fill(gate.url);
      await testId("mcp-auth").fill("Bearer wrong-token");
      await testId("test-connection").click();
      await page.waitForFunction(() => document.querySelector('[data-testid="sheet-message"]'), null, { timeout: 30000 });
      const refusal = await testId("sheet-message").innerText();
      check(refusal.includes(gateRefusal), `a wrong authorisation shows the server's refusal (${refusal})`);
      await testId("sheet-save").click();
      check((await testId("sheet-message").innerText()) === "先点测试连接。通了再保存。", '"完成" after a failed test asks for a test');

      await testId("mcp-auth").fill(mcpAuthorization);
      await testId("test-connection").click();
      await testId("connected").waitFor({ timeout: 30000 });
      check((await testId("connected").innerText()) === "✓ 已连接", '"测试连接" reaches the server: "✓ 已连接"');
      check((await testId("test-connection").innerText()) === "再测", 'the test button then reads "再测"');
      await shoot(page, "sheet-hands");
      await checkAccessibility(page, "the sheet's data tab");

      await testId("sheet-save").click();
      await sheet.waitFor({ state: "detached" });
      check(true, '"完成" saves and closes the sheet');

      const secretsPath = join(home, ".local", "share", "Zindra", "secrets.json");
      const secrets = JSON.parse(readFileSync(secretsPath, "utf8"));
      check(
        secrets.openrouter_key === openrouterKey && secrets.custom_mcp_auth === mcpAuthorization && !("tikhub_key" in secrets),
        "the secret store holds the OpenRouter key and the authorisation, and no TikHub key",
      );
      check((statSync(secretsPath).mode & 0o777) === 0o600, "the secrets file is readable by its owner only");
      const saved = await page.evaluate(() => localStorage.getItem("zindra.ui.settings") ?? "");
      const settings = JSON.parse(saved);
      check(
        settings.brainKind === "openrouter" &&
          settings.openrouterModel === "~openai/gpt-mini-latest" &&
          settings.handsKind === "custom" &&
          settings.customMcpUrl === gate.url &&
          settings.parallelCalls === 2,
        "the settings name OpenRouter, its model, the custom server and two calls at once",
      );
      check(!saved.includes(openrouterKey) && !saved.includes("e2e-mcp-token"), "no key went into local storage");

      // A research now runs on the custom server and the gateway's brain.
      // The window looks the brain up again once the sheet closes.
      await testId("demo-run").waitFor({ state: "detached" });
      await testId("start-research").click();
      // The report view, or the brief while the window still shows that.
      const shown = page.locator('[data-testid="report"], [data-testid="brief"]').first();
      await page.waitForFunction(
        () => ["完成", "不完整 brief"].includes(document.querySelector('[data-testid="status-text"]')?.textContent ?? ""),
        null,
        { timeout: 180000 },
      );
      await shoot(page, "live-report");
      const shownText = await shown.innerText();
      check(shownText.includes("空气炸锅") && !shownText.includes("演示"), "a research then runs on the custom server, without demo marks");
    },
    { ZINDRA_OPENROUTER_BASE: gateway.base },
  );
} finally {
  gateway.close();
  gate.close();
}
