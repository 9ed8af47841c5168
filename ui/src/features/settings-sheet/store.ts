// The settings sheet: every choice the setup made, changeable later. Kinds,
// CLI, model and address apply at once; keys are written only by "完成".
import { signal, type ReadonlySignal } from "@preact/signals";
import type { WindowServices } from "../window-services";
import { failureNotice } from "../../failure";
import { refusal, type Notice } from "../../notice";
import { createBrainForm, type BrainForm } from "../forms/brain-form";
import { createConfirm } from "../forms/confirm";
import { readStoredKeys, saveKeys } from "../forms/secrets";
import { createSourceFormParts, type SourceFormStore } from "../forms/source-form";

export type SheetTab = "brain" | "source";

export interface SheetStore extends SourceFormStore {
  readonly tab: ReadonlySignal<SheetTab>;
  readonly brain: BrainForm;
  readonly secretsLoaded: ReadonlySignal<boolean>;
  readonly message: ReadonlySignal<Notice | null>;
  // A save in progress (the CLI check may take up to twelve seconds).
  readonly saving: ReadonlySignal<boolean>;
  open(): void;
  showTab(tab: SheetTab): void;
  useDemoData(on: boolean): void;
  save(): Promise<void>;
  cancel(): void;
}

export function createSheetStore(services: WindowServices, onClose: () => void): SheetStore {
  const { host, settings, probe } = services;
  const tab = signal<SheetTab>("brain");
  const brain = createBrainForm(host, settings);
  const { presence, openrouterText } = brain;
  const secretsLoaded = signal(false);
  const message = signal<Notice | null>(null);
  const saving = signal(false);
  const source = createSourceFormParts(settings, settings.settings.value.handsKind === "custom");
  const { keys } = source;
  let closed = false;
  const confirm = createConfirm(saving, message, () => closed);

  const close = () => {
    if (closed) return;
    closed = true;
    onClose();
    // Brain readiness follows whatever the sheet changed, saved or not.
    services.checkBrainReady().catch(() => {});
  };

  return {
    ...source,
    tab,
    brain,
    secretsLoaded,
    message,
    saving,
    open() {
      Promise.all([readStoredKeys(host), host.call("detect_clis", {})]).then(
        ([stored, found]) => {
          if (closed) return;
          openrouterText.value = stored.openrouter;
          keys.load(stored);
          presence.value = found;
          secretsLoaded.value = true;
          // The window has just reached this very key; no need to test it again.
          const tikhub = stored.tikhub.trim();
          if (probe.result.value?.ok && tikhub && settings.settings.value.handsKind === "tikhub") {
            keys.markTested({ tikhub, authorization: "" });
          }
        },
        (failure) => {
          // Left unloaded, so "完成" cannot write empty keys over stored ones.
          if (!closed) message.value = failureNotice(failure);
        },
      );
    },
    showTab(next) {
      tab.value = next;
    },
    useDemoData(on) {
      keys.resetTest();
      settings.update({ handsKind: on ? "mock" : "tikhub" });
    },
    async test() {
      message.value = null;
      const outcome = await keys.test(settings.settings.value.handsKind, (typed) => probe.run(undefined, typed));
      if (!closed) message.value = outcome;
    },
    async save() {
      if (!secretsLoaded.value) return;
      await confirm(async () => {
        const refused = await brain.check();
        if (refused !== null) return refused;
        const values = keys.read();
        if (settings.settings.value.handsKind !== "mock" && !keys.isTested(values)) return refusal("先点测试连接。通了再保存。");
        await saveKeys(host, { openrouter: openrouterText.value, ...values });
        close();
        return null;
      });
    },
    cancel: close,
  };
}
