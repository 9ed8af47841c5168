// A report store for a component that holds its session as a plain value
// rather than a signal: the store follows the value from commit to commit.
import { useSignal } from "@preact/signals";
import { useEffect, useMemo } from "preact/hooks";
import type { Bridge } from "../../host/bridge";
import type { ResearchSession } from "../../model/records";
import { createReportStore, type ReportStore } from "./store";

export function useReportStore(bridge: Pick<Bridge, "call">, session: ResearchSession | null): ReportStore {
  const current = useSignal(session);
  // One store for the component's life; `bridge` does not change.
  const store = useMemo(() => createReportStore(bridge, current), []);
  useEffect(() => {
    current.value = session;
  }, [current, session]);
  useEffect(() => store.dispose, [store]);
  return store;
}
