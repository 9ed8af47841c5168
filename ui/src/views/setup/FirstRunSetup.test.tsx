import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createFakeWindow, flush } from "../../testing/fake-window";
import { FirstRunSetup } from "./FirstRunSetup";

const root = document.createElement("div");
afterEach(() => act(() => render(null, root)));

const button = (id: string) => root.querySelector(`[data-testid=${id}]`) as HTMLButtonElement;

describe("the first-run setup", () => {
  it("walks from the welcome to the brain step, where 继续 waits for the scan", async () => {
    const fake = createFakeWindow({}, { openrouter_key: "sk-or-1" });
    act(() => render(<FirstRunSetup services={fake.services} onFinish={vi.fn()} />, root));
    expect(root.querySelector("h1")?.textContent).toBe("先看一遍，再配 Key");
    expect(button("setup-demo").textContent).toBe("先看演示");
    await act(async () => {
      await flush();
      button("setup-configure").click();
    });
    expect(root.querySelector("h1")?.textContent).toBe("模型");
    expect(root.querySelector("[data-testid=cli-presence]")?.textContent).toBe("正在扫描本机 Grok / Claude Code / Codex…");
    expect(button("setup-continue").disabled).toBe(true);
    await act(async () => {
      fake.presence.resolve({ grok: false, claude: true, codex: true });
      await flush();
    });
    expect(button("setup-continue").disabled).toBe(false);
    expect(button("brain-claude").getAttribute("aria-pressed")).toBe("true");
    expect(button("brain-openrouter").textContent).toBe("OpenRouter即使扫到了本机 CLI 也可以走云");
  });
});
