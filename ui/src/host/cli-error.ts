// A local CLI's failure as the user reads it: texts the native runner already
// worded ("本机…", "浏览器…") pass unchanged, anything else gets a lead-in.
import { CommandError } from "./command-error";

const cliFailedText = "本机 CLI 调用失败。";

function failureDetail(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (typeof failure === "object" && failure !== null && "message" in failure) {
    const { message } = failure as { message: unknown };
    if (typeof message === "string") return message;
  }
  return cliFailedText;
}

export function toCliError(failure: unknown): CommandError {
  const detail = failureDetail(failure);
  const message = detail.startsWith("本机") || detail.startsWith("浏览器") ? detail : cliFailedText + detail;
  const code = failure instanceof CommandError && failure.code ? failure.code : "brain_cli";
  return new CommandError(message, code);
}
