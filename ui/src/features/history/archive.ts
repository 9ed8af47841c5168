// The local history: the last runs, newest first, kept as one compact JSON
// array. The window's list is the truth; the stored text is replaced whole.
import type { ResearchSession } from "../../model/records";

export interface SavedRun {
  savedAt: number;
  session: ResearchSession;
}

export const historyLimit = 30;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// Only what the window relies on is checked: the time, the id, the keyword
// and a brief. The rest of a session is read leniently by its viewers.
function isSavedRun(entry: unknown): entry is SavedRun {
  if (!isRecord(entry) || typeof entry.savedAt !== "number") return false;
  const session = entry.session;
  return (
    isRecord(session) && typeof session.id === "string" && typeof session.keyword === "string" && Boolean(session.brief)
  );
}

// Unreadable content is an empty history; invalid entries are dropped and
// the rest keep their order. The list is not cut here.
export function readArchive(text: string): SavedRun[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  return Array.isArray(parsed) ? parsed.filter(isSavedRun) : [];
}

export function writeArchive(runs: readonly SavedRun[]): string {
  return JSON.stringify(runs);
}

// A session already in the list moves to the top with the new time.
export function insertRun(runs: readonly SavedRun[], session: ResearchSession, now: number = Date.now()): SavedRun[] {
  const rest = runs.filter((run) => run.session.id !== session.id);
  return [{ savedAt: now, session }, ...rest].slice(0, historyLimit);
}

export function deleteRun(runs: readonly SavedRun[], sessionId: string): SavedRun[] {
  return runs.filter((run) => run.session.id !== sessionId);
}
