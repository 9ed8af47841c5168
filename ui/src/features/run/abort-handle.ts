// The cancellation source of one start, resume or follow-up. Aborting marks
// it and passes the abort on to the native command in flight; a command
// attached after the abort is stopped at once, so the engine still sees it.
import type { StartedCommand } from "../../host/bridge";

export class AbortHandle {
  #aborted = false;
  #current: StartedCommand<unknown> | null = null;

  get aborted(): boolean {
    return this.#aborted;
  }

  abort(): void {
    this.#aborted = true;
    this.#current?.abort();
  }

  // Runs the command under this handle and gives its result.
  async follow<R>(command: StartedCommand<R>): Promise<R> {
    this.#current = command;
    if (this.#aborted) command.abort();
    try {
      return await command.result;
    } finally {
      if (this.#current === command) this.#current = null;
    }
  }
}
