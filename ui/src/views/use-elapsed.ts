import { useEffect, useState } from "preact/hooks";

// Milliseconds since the flag turned active or the key last changed while
// active, refreshed four times a second; 0 while inactive.
export function useElapsed(active: boolean, resetKey: string): number {
  const [elapsed, setElapsed] = useState(0);
  useEffect(() => {
    setElapsed(0);
    if (!active) return;
    const start = Date.now();
    const timer = setInterval(() => setElapsed(Date.now() - start), 250);
    return () => clearInterval(timer);
  }, [active, resetKey]);
  return elapsed;
}
