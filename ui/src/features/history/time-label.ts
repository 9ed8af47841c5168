// When a run was recorded, in the words of the history drawer: the time
// alone today, "昨天" yesterday, else month and day. Local time throughout.
function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

function startOfDay(time: Date): number {
  return new Date(time.getFullYear(), time.getMonth(), time.getDate()).getTime();
}

export function timeLabel(at: number, now: number = Date.now()): string {
  const then = new Date(at);
  const clock = `${twoDigits(then.getHours())}:${twoDigits(then.getMinutes())}`;
  const today = new Date(now);
  const thenDay = startOfDay(then);
  if (thenDay === startOfDay(today)) return clock;
  // The day before by the calendar, not 24 hours back: days around a clock
  // change are 23 or 25 hours long.
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (thenDay === yesterday.getTime()) return `昨天 ${clock}`;
  return `${then.getMonth() + 1}/${then.getDate()} ${clock}`;
}
