import { CommandError } from "./host/command-error";

// A stop is known by its type (the platform's AbortError) or, from the
// native side, by its code; never by its words: a server's "upstream request
// aborted" is that server's failure, not the user's stop.
function isStop(error: Error): boolean {
  return error.name === "AbortError";
}

// The one line the user reads for any failure. A failed command's text is
// already worded for the user by the native side.
export function failureText(failure: unknown): string {
  if (failure instanceof CommandError) return failure.message;
  if (failure instanceof Error) {
    if (isStop(failure)) return "研究已中止。";
    return `出了点问题：${failure.message}`;
  }
  return "出了未知错误。";
}
