// A bridge command that failed. Its message is already the one line the user
// should read (the native side words it), so views show it unchanged. `code`
// is the native error's machine code where the native side sends one, so a
// form can tell a refused key from a network failure.
export class CommandError extends Error {
  override readonly name = "CommandError";
  constructor(
    message: string,
    readonly code?: string,
  ) {
    super(message);
  }
}

const malformedReplyText = "本机程序的回复格式不对。";

// Every command answers with `{ok: true, value}` or `{ok: false, error, code?}`,
// whichever transport carried it.
export function settleEnvelope(envelope: unknown): unknown {
  if (typeof envelope !== "object" || envelope === null || !("ok" in envelope)) {
    throw new CommandError(malformedReplyText);
  }
  const reply = envelope as { ok: unknown; value?: unknown; error?: unknown; code?: unknown };
  if (reply.ok === true) return reply.value ?? null;
  const text = typeof reply.error === "string" && reply.error.trim() !== "" ? reply.error : malformedReplyText;
  throw new CommandError(text, typeof reply.code === "string" ? reply.code : undefined);
}
