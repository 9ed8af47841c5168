import { describe, expect, it } from "vitest";
import { failureText } from "./failure";
import { CommandError } from "./host/command-error";

class NamedError extends Error {
  constructor(name: string, message: string) {
    super(message);
    this.name = name;
  }
}

describe("failureText", () => {
  it.each([
    ["a failed command, unchanged", new CommandError("数据源没有返回新加坡结果，请检查 TikHub Key 或换自定义 MCP。"), "数据源没有返回新加坡结果，请检查 TikHub Key 或换自定义 MCP。"],
    ["a failed command that mentions an abort, unchanged", new CommandError("aborted by server"), "aborted by server"],
    ["a failed command whose code is a stop", new CommandError("Aborted", "aborted"), "研究已中止。"],
    ["a failed command with another code that mentions an abort, unchanged", new CommandError("upstream aborted", "brain_http"), "upstream aborted"],
    ["an abort error", new NamedError("AbortError", "The user aborted a request."), "研究已中止。"],
    ["an error whose message mentions an abort, as any other", new Error("upstream request ABORTED"), "出了点问题：upstream request ABORTED"],
    ["an error named otherwise whose name mentions an abort", new NamedError("AbortedUploadError", "x"), "出了点问题：x"],
    ["any other error", new TypeError("x is undefined"), "出了点问题：x is undefined"],
    ["a bare text", "boom", "出了未知错误。"],
    ["nothing at all", undefined, "出了未知错误。"],
  ])("words %s", (_case, failure, text) => {
    expect(failureText(failure)).toBe(text);
  });
});
