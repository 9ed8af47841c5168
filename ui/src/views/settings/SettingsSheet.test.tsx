import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createFakeWindow, flush } from "../../features/setup/fake-window";
import { SettingsSheet } from "./SettingsSheet";

const root = document.createElement("div");
document.body.append(root);
afterEach(() => act(() => render(null, root)));

describe("the settings sheet", () => {
  it("is a modal dialog named 设置 that Escape closes like 取消", async () => {
    const fake = createFakeWindow({ setupComplete: true, handsKind: "mock" });
    const onClose = vi.fn();
    act(() => render(<SettingsSheet services={fake.services} onClose={onClose} />, root));
    const dialog = root.querySelector("[role=dialog]") as HTMLElement;
    expect([dialog.getAttribute("aria-modal"), dialog.getAttribute("aria-label")]).toEqual(["true", "设置"]);
    expect(document.activeElement?.textContent).toBe("模型");
    await act(async () => {
      fake.presence.resolve({ grok: false, claude: false, codex: false });
      await flush();
    });
    act(() => (root.querySelector("[data-testid=sheet-tab-hands]") as HTMLButtonElement).click());
    expect(root.querySelector("h2")?.textContent).toBe("数据");
    expect(root.querySelector("[data-testid=toggle-demo-data]")?.textContent).toBe("改回 TikHub");

    dialog.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    expect(onClose).toHaveBeenCalledOnce();
    expect(fake.writes).toEqual([]);
  });

  it.each([
    ["demo data", "mock" as const],
    ["TikHub", "tikhub" as const],
  ])("offers 同时请求 from 1 to 8 on the 数据 tab with %s, applied at once and kept after 取消", async (_name, handsKind) => {
    const fake = createFakeWindow({ setupComplete: true, handsKind });
    act(() => render(<SettingsSheet services={fake.services} onClose={() => {}} />, root));
    act(() => (root.querySelector("[data-testid=sheet-tab-hands]") as HTMLButtonElement).click());
    const select = root.querySelector("[data-testid=parallel-calls]") as HTMLSelectElement;
    expect(root.querySelector(`label[for="${select.id}"]`)?.textContent).toBe("同时请求");
    expect([...select.options].map((option) => option.textContent)).toEqual([
      "1（一个接一个）",
      "2",
      "3",
      "4（默认）",
      "5",
      "6",
      "7",
      "8",
    ]);
    expect(select.value).toBe("4");

    act(() => {
      select.value = "1";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect(fake.services.settings.settings.value.parallelCalls).toBe(1);
    expect(select.value).toBe("1");
    act(() => (root.querySelector("[data-testid=sheet-cancel]") as HTMLButtonElement).click());
    expect(fake.services.settings.settings.value.parallelCalls).toBe(1);
  });
});
