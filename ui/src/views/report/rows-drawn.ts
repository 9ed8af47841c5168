// A large sample's lists (200 ranked videos, their coverage rows) cost more
// to draw than the rest of the report together. The first rows are drawn
// with the report, so its head is on screen at once, and the rest after that
// first paint.
import { useEffect, useState } from "preact/hooks";

export const rowsDrawnFirst = 20;

export function useRowsDrawn<T>(rows: readonly T[]): readonly T[] {
  const complete = usePaintedWith(rows, rows.length > rowsDrawnFirst);
  return complete ? rows : rows.slice(0, rowsDrawnFirst);
}

// False when drawn for a new `key` that `waits`, true from the frame after
// that first paint on (Preact runs effects once the frame is painted). The
// rest is drawn one task later still, so that what waits for that paint in
// the same frame (the window's ready notice and its start-up checks) goes
// first instead of after the rest's drawing and layout.
export function usePaintedWith(key: unknown, waits = true): boolean {
  const [paintedFor, setPaintedFor] = useState<unknown>(undefined);
  const painted = !waits || paintedFor === key;
  useEffect(() => {
    if (painted) return;
    // Through an updater: a key that is a function would be taken for one.
    const drawRest = setTimeout(() => setPaintedFor(() => key), 0);
    return () => clearTimeout(drawRest);
  }, [key, painted]);
  return painted;
}
