import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createElapsedTicker } from "./ticker";

describe("the elapsed ticker", () => {
  beforeEach(() => vi.useFakeTimers({ now: 0 }));
  afterEach(() => vi.useRealTimers());

  it("counts every 250 ms while active, restarts on a new key only, and stops when inactive", () => {
    const ticker = createElapsedTicker();
    ticker.update(true, "expand:0:正在扩词");
    vi.advanceTimersByTime(1100);
    expect(ticker.elapsed.value).toBe(1000);

    ticker.update(true, "expand:0:正在扩词");
    vi.advanceTimersByTime(250);
    expect(ticker.elapsed.value).toBe(1250);

    ticker.update(true, "search:0:词包可改，3s 后搜索");
    expect(ticker.elapsed.value).toBe(0);
    vi.advanceTimersByTime(500);
    expect(ticker.elapsed.value).toBe(500);

    ticker.update(false, "search:0:词包可改，3s 后搜索");
    expect(ticker.elapsed.value).toBe(0);
    vi.advanceTimersByTime(1000);
    expect(ticker.elapsed.value).toBe(0);
    expect(vi.getTimerCount()).toBe(0);

    ticker.update(true, "search:0:词包可改，3s 后搜索");
    vi.advanceTimersByTime(250);
    expect(ticker.elapsed.value).toBe(250);
    ticker.stop();
    expect(vi.getTimerCount()).toBe(0);
  });
});
