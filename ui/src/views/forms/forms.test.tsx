import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createSourceFormParts } from "../../features/forms/source-form";
import { createFakeWindow, flush } from "../../testing/fake-window";
import type { Notice } from "../../notice";
import { NoticeLine } from "./NoticeLine";
import { OpenRouterForm } from "./OpenRouterForm";
import { SourceForm } from "./SourceForm";

let root: HTMLElement;
beforeEach(() => {
  root = document.createElement("div");
  document.body.append(root);
});
afterEach(() => {
  act(() => render(null, root));
  root.remove();
  vi.useRealTimers();
});

function optionTexts(select: HTMLSelectElement): string[] {
  return Array.from(select.options).map((option) => option.textContent ?? "");
}

describe("a store's line for the user", () => {
  it.each([
    ["a confirmation, quietly", { text: "已加载 2 个聊天模型", tone: "done" }, ["status", "已加载 2 个聊天模型"]],
    ["word of what is under way, quietly", { text: "已有新的探测。", tone: "info" }, ["status", "已有新的探测。"]],
    ["a refusal whose words read like a confirmation, as an error", { text: "已过期的 Key。", tone: "error" }, ["err", "已过期的 Key。"]],
  ] as [string, Notice, string[]][])("shows %s", (_case, notice, shown) => {
    act(() => render(<NoticeLine notice={notice} testId="line" alert />, root));
    const line = root.querySelector("[data-testid=line]");
    expect([line?.className, line?.textContent]).toEqual(shown);
    expect(line?.getAttribute("role")).toBe("alert");
  });

  it("shows nothing without a line", () => {
    act(() => render(<NoticeLine notice={null} testId="line" />, root));
    expect(root.innerHTML).toBe("");
  });
});

describe("the OpenRouter key and model form", () => {
  function mount(keyText: string, modelId = "") {
    const fake = createFakeWindow();
    const onModel = vi.fn();
    const draw = (key: string) =>
      act(() => render(<OpenRouterForm host={fake.services.host} keyText={key} modelId={modelId} onKey={vi.fn()} onModel={onModel} />, root));
    draw(keyText);
    const select = root.querySelector("select") as HTMLSelectElement;
    return { fake, select, draw, onModel };
  }

  it("offers only 贴 Key 后加载模型, disabled, without a key", () => {
    const { select, fake } = mount("  ", "~openai/gpt-mini-latest");
    expect(optionTexts(select)).toEqual(["贴 Key 后加载模型"]);
    expect(select.disabled).toBe(true);
    expect(root.querySelector("[data-testid=catalogue-message]")).toBeNull();
    const key = root.querySelector("input") as HTMLInputElement;
    expect([key.type, key.autocomplete]).toEqual(["password", "new-password"]);
    expect(fake.catalogue).toHaveLength(0);
  });

  it("shows the built-in models and the refusal in the error style after a rejected key", async () => {
    vi.useFakeTimers();
    const { fake, select, draw } = mount("sk-or-bad");
    expect(optionTexts(select)).toEqual(["正在拉模型…"]);
    draw("sk-or-bad");
    await act(async () => {
      vi.advanceTimersByTime(400);
    });
    expect(fake.catalogue).toHaveLength(1);
    await act(async () => {
      fake.catalogue[0]?.answer.resolve({
        groups: [{ label: "最新", models: [{ id: "~a/b", name: "B", label: "B · $0.04/M", author: "a", alias: true, free: false, promptPerToken: 4e-8, completionPerToken: 1e-7, contextLength: 1000000 }] }],
        count: 1,
        defaultModel: "~a/b",
        error: "OpenRouter Key 无效，拉不到模型。",
      });
      await flush();
    });
    expect(select.querySelector("optgroup")?.getAttribute("label")).toBe("最新");
    expect(optionTexts(select)).toContain("B · $0.04/M");
    const message = root.querySelector("[data-testid=catalogue-message]");
    expect([message?.className, message?.textContent]).toEqual(["err", "OpenRouter Key 无效，拉不到模型。"]);
  });
});

describe("the data-source form", () => {
  function mount() {
    const fake = createFakeWindow();
    const form = { ...createSourceFormParts(fake.services.settings, false), test: vi.fn(async () => {}) };
    const stored = { tikhub: "th-stored", authorization: "" };
    form.keys.load(stored);
    form.keys.markTested(stored);
    act(() => render(<SourceForm form={form} services={fake.services} />, root));
    return { fake, form, field: root.querySelector("[data-testid=tikhub-key]") as HTMLInputElement };
  }

  it("fills the key field once and replaces it with a pasted key stripped of blanks", () => {
    const { field, form } = mount();
    expect([field.value, field.name, field.autocomplete]).toEqual(["th-stored", "zindra-tikhub-api-key", "new-password"]);
    const paste = new Event("paste", { bubbles: true, cancelable: true }) as ClipboardEvent;
    Object.defineProperty(paste, "clipboardData", { value: { getData: (type: string) => (type === "text/plain" ? "  th-new-key \n" : "") } });
    field.dispatchEvent(paste);
    expect(paste.defaultPrevented).toBe(true);
    expect(field.value).toBe("th-new-key");
    expect(form.keys.tikhubText.value).toBe("th-new-key");
  });

  it("shows the passed test and opens the key page outside the window", async () => {
    const { fake } = mount();
    expect(root.querySelector("[data-testid=test-connection]")?.textContent).toBe("再测");
    expect(root.querySelector("[data-testid=connected]")?.textContent).toBe("✓ 已连接");
    const link = root.querySelector("a") as HTMLAnchorElement;
    expect([link.textContent, link.rel]).toEqual(["user.tikhub.io/dashboard/ai", "noopener noreferrer"]);
    link.click();
    await flush();
    expect(fake.opened).toEqual(["https://user.tikhub.io/dashboard/ai"]);
  });
});
