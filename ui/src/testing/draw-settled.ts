import { render, type ComponentChild } from "preact";
import { act } from "preact/test-utils";
import { vi } from "vitest";

// Renders `node` into `root` as it stands once its frames are painted: a
// report draws its first screen, and the rest one task after that paint.
export function drawSettled(node: ComponentChild, root: HTMLElement): void {
  const faked = vi.isFakeTimers();
  if (!faked) vi.useFakeTimers();
  try {
    act(() => render(node, root));
    // The blocks below, then a large sample's ranks past the first ones.
    act(() => void vi.runOnlyPendingTimers());
    act(() => void vi.runOnlyPendingTimers());
  } finally {
    if (!faked) vi.useRealTimers();
  }
}
