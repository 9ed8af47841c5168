import { CommandError } from "./host/command-error";
import { refusal, type Notice } from "./notice";

const stoppedText = "研究已中止。";

// A stop is known by its type (the platform's AbortError) or, from the
// native side, by its code; never by its words: a server's "upstream request
// aborted" is that server's failure, not the user's stop.
function isStop(error: Error): boolean {
  if (error instanceof CommandError) return error.code === "aborted";
  return error.name === "AbortError";
}

// The one line the user reads for any failure. A failed command's text is
// already worded for the user by the native side.
export function failureText(failure: unknown): string {
  if (!(failure instanceof Error)) return "出了未知错误。";
  if (isStop(failure)) return stoppedText;
  if (failure instanceof CommandError) return failure.message;
  return `出了点问题：${failure.message}`;
}

// The same line as a notice in the error style.
export function failureNotice(failure: unknown): Notice {
  return refusal(failureText(failure));
}
