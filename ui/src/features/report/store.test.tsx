import { signal } from "@preact/signals";
import { options, render, type VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CommandError } from "../../host/command-error";
import type { ReportModel } from "../../model/engine";
import type { ResearchSession } from "../../model/records";
import { ReportPane } from "../../views/report/ReportPane";
import { HeatBlock } from "../../views/report/ReportSections";
import { reportModel, reportSession } from "./fixtures";
import { createReportStore } from "./store";

interface Pending {
  session: ResearchSession;
  resolve(model: ReportModel): void;
  reject(failure: unknown): void;
}

// Plays the native side of `report_model`: every call waits until the test
// answers it.
function fakeBridge() {
  const pending: Pending[] = [];
  const call = vi.fn((_name: "report_model", args: { session: ResearchSession }) => {
    return new Promise<ReportModel>((resolve, reject) => pending.push({ session: args.session, resolve, reject }));
  });
  return { bridge: { call } as never, call, pending };
}

const settle = () => act(async () => {});

describe("the report store", () => {
  it("asks once per session shown, and drops a late answer for an earlier one", async () => {
    const { bridge, call, pending } = fakeBridge();
    const session = signal<ResearchSession | null>(null);
    const store = createReportStore(bridge, session);
    expect(store.state.value).toEqual({ status: "none" });
    expect(call).not.toHaveBeenCalled();

    const first = reportSession("research_a");
    session.value = first;
    session.value = first;
    expect(call).toHaveBeenCalledTimes(1);
    expect(store.state.value).toEqual({ status: "loading", session: first, model: null });

    // Another history entry before the first answer came back.
    const second = reportSession("research_b");
    session.value = second;
    expect(call).toHaveBeenCalledTimes(2);
    pending[1]!.resolve(reportModel({ verdict: "第二份" }));
    await settle();
    pending[0]!.resolve(reportModel({ verdict: "第一份" }));
    await settle();
    expect(store.state.value).toMatchObject({ status: "ready", session: second, model: { verdict: "第二份" } });

    session.value = null;
    expect(store.state.value).toEqual({ status: "none" });
    store.dispose();
  });

  it("keeps the run's report on show while a follow-up answer's model is fetched", async () => {
    const { bridge, pending } = fakeBridge();
    const before = reportSession("research_a");
    const session = signal<ResearchSession | null>(before);
    const store = createReportStore(bridge, session);
    const model = reportModel();
    pending[0]!.resolve(model);
    await settle();

    const answered = reportSession("research_a", [...before.messages, { role: "user", content: "问" }, { role: "assistant", content: "答" }]);
    session.value = answered;
    expect(pending).toHaveLength(2);
    expect(store.state.value).toEqual({ status: "loading", session: answered, model });

    // A different run starts from a blank page instead.
    session.value = reportSession("research_b");
    expect(store.state.value).toMatchObject({ status: "loading", model: null });
    store.dispose();
  });

  it("shows a failure with the reason, and asks again on retry", async () => {
    const { bridge, call, pending } = fakeBridge();
    const session = signal<ResearchSession | null>(reportSession());
    const store = createReportStore(bridge, session);
    const root = document.createElement("div");
    render(<ReportPane store={store} dim={false} />, root);
    // While the model loads: no report, only the page's hidden heading.
    expect(root.innerHTML).toBe('<h1 class="visually-hidden">Zindra</h1>');

    await act(async () => pending[0]!.reject(new CommandError("本机程序的回复格式不对。")));
    expect(root.querySelector("[role=alert]")?.textContent).toBe("本机程序的回复格式不对。");
    expect(root.querySelector("h1")?.textContent).toBe("报告没能生成");

    act(() => root.querySelector("button")!.click());
    expect(call).toHaveBeenCalledTimes(2);
    await act(async () => pending[1]!.resolve(reportModel()));
    expect(root.querySelector("h1")?.textContent).toBe(reportModel().verdict);
    render(null, root);
    store.dispose();
  });
});

describe("the report on a window that redraws", () => {
  const previousDiffed = options.diffed;
  let heatDraws = 0;
  beforeEach(() => {
    vi.useFakeTimers();
    options.diffed = (vnode: VNode) => {
      if (vnode.type === HeatBlock) heatDraws += 1;
      previousDiffed?.(vnode);
    };
  });
  afterEach(() => {
    options.diffed = previousDiffed;
    vi.useRealTimers();
  });

  it("is neither fetched again nor redrawn by the elapsed-time tick", async () => {
    const { bridge, call, pending } = fakeBridge();
    const session = signal<ResearchSession | null>(reportSession());
    const store = createReportStore(bridge, session);
    let ticks = 0;
    let renders = 0;
    // The window of a running follow-up: a 250 ms tick redraws it all.
    function Window() {
      const [, setTick] = useState(0);
      renders += 1;
      useEffect(() => {
        const timer = setInterval(() => setTick(++ticks), 250);
        return () => clearInterval(timer);
      }, []);
      return <ReportPane store={store} dim onOpenVideo={onOpenVideo} />;
    }
    const onOpenVideo = () => {};
    const root = document.createElement("div");
    render(<Window />, root);
    await act(async () => pending[0]!.resolve(reportModel()));
    expect(heatDraws).toBe(1);

    for (let tick = 0; tick < 8; tick += 1) {
      await act(async () => {
        vi.advanceTimersByTime(250);
      });
    }
    // The window was redrawn at every tick.
    expect(ticks).toBeGreaterThanOrEqual(7);
    expect(renders).toBeGreaterThanOrEqual(8);
    expect(call).toHaveBeenCalledTimes(1);
    expect(heatDraws).toBe(1);
    render(null, root);
    store.dispose();
  });
});
