// A large sample's lists (200 ranked videos, their coverage rows) cost more
// to draw than the rest of the report together. The first rows are drawn
// with the report, so its head is on screen at once, and the rest after that
// first paint.
import { useEffect, useState } from "preact/hooks";

export const rowsDrawnFirst = 20;

export function useRowsDrawn<T>(rows: readonly T[]): readonly T[] {
  const [completeFor, setCompleteFor] = useState<readonly T[] | null>(null);
  const complete = completeFor === rows || rows.length <= rowsDrawnFirst;
  // Preact runs effects after the frame is painted.
  useEffect(() => {
    if (!complete) setCompleteFor(rows);
  }, [rows, complete]);
  return complete ? rows : rows.slice(0, rowsDrawnFirst);
}
