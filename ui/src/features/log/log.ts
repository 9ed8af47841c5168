// The activity log: the latest lines in memory only, shown newest first.
import { randomBase36 } from "../../ids";

export type LogLevel = "info" | "ok" | "error";

export interface LogEntry {
  id: string;
  at: number;
  level: LogLevel;
  message: string;
}

export const logLimit = 200;

export function makeLogEntry(level: LogLevel, message: string, now: number = Date.now()): LogEntry {
  return { id: `${now}_${randomBase36(4)}`, at: now, level, message };
}

// Returns a new list; the oldest entries fall away past the limit.
export function appendLog(
  log: readonly LogEntry[],
  level: LogLevel,
  message: string,
  now: number = Date.now(),
): LogEntry[] {
  const next = [...log, makeLogEntry(level, message, now)];
  return next.length > logLimit ? next.slice(next.length - logLimit) : next;
}
