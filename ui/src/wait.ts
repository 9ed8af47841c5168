// A pause on the page's own timers; stores take it as a dependency so their
// tests can pass one of their own.
export const timerWait = (ms: number): Promise<void> => new Promise<void>((resolve) => setTimeout(resolve, ms));

// Settles once what the page holds now is on screen: a frame is painted
// between its animation frame callbacks and the next task. Animation frames
// may never come in a hidden or offscreen view, so a timer stands in for them
// there after `latestMs`.
export const afterNextPaint = (latestMs = 500): Promise<void> =>
  new Promise<void>((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, latestMs);
  });
