// The activity log as one signal, shared by every feature that reports.
import { signal, type ReadonlySignal } from "@preact/signals";
import { appendLog, type LogEntry, type LogLevel } from "./log";

export interface LogStore {
  readonly entries: ReadonlySignal<LogEntry[]>;
  add(level: LogLevel, message: string): void;
}

export function createLogStore(now: () => number = Date.now): LogStore {
  const entries = signal<LogEntry[]>([]);
  return {
    entries,
    add(level, message) {
      entries.value = appendLog(entries.value, level, message, now());
    },
  };
}
