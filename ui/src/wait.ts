// A pause on the page's own timers; stores take it as a dependency so their
// tests can pass one of their own.
export const timerWait = (ms: number): Promise<void> => new Promise<void>((resolve) => setTimeout(resolve, ms));
