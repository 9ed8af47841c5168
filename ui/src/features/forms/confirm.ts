// How the setup and the settings sheet run what a confirming button starts:
// one at a time, the form's line cleared first, and whatever stops it (a
// refusal it answers, or a failure it throws) shown as the form's line,
// unless the form has gone meanwhile.
import type { Signal } from "@preact/signals";
import { failureNotice } from "../../failure";
import type { Notice } from "../../notice";

export type Confirm = (work: () => Promise<Notice | null>) => Promise<void>;

export function createConfirm(busy: Signal<boolean>, message: Signal<Notice | null>, gone: () => boolean): Confirm {
  return async (work) => {
    if (busy.value) return;
    busy.value = true;
    message.value = null;
    try {
      const stopped = await work();
      if (stopped !== null && !gone()) message.value = stopped;
    } catch (failure) {
      if (!gone()) message.value = failureNotice(failure);
    } finally {
      busy.value = false;
    }
  };
}
