import { CommandError } from "./host/command-error";

function mentionsAbort(error: Error): boolean {
  return /abort/i.test(error.name) || /abort/i.test(error.message);
}

// The one line the user reads for any failure. A failed command's text is
// already worded for the user by the native side.
export function failureText(failure: unknown): string {
  if (failure instanceof CommandError) return failure.message;
  if (failure instanceof Error) {
    if (mentionsAbort(failure)) return "研究已中止。";
    return `出了点问题：${failure.message}`;
  }
  return "出了未知错误。";
}
