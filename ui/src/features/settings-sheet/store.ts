// The settings sheet: every choice the setup made, changeable later. Kinds,
// CLI, model and address apply at once; keys are written only by "完成".
import { signal, type ReadonlySignal } from "@preact/signals";
import type { WindowServices } from "../window-services";
import type { UiSettings } from "../settings/settings";
import { failureText } from "../../failure";
import { createBrainForm, type BrainForm } from "../setup/brain-form";
import { readStoredKeys, saveKeys } from "../setup/secrets";
import { createSourceKeys, type SourceKeys } from "../setup/source-keys";

export type SheetTab = "brain" | "hands";

export interface SheetStore {
  readonly tab: ReadonlySignal<SheetTab>;
  readonly brain: BrainForm;
  readonly secretsLoaded: ReadonlySignal<boolean>;
  readonly advanced: ReadonlySignal<boolean>;
  readonly message: ReadonlySignal<string | null>;
  // A save in progress (the CLI check may take up to twelve seconds).
  readonly saving: ReadonlySignal<boolean>;
  readonly keys: SourceKeys;
  open(): void;
  showTab(tab: SheetTab): void;
  changeSource(patch: Partial<UiSettings>): void;
  useDemoData(on: boolean): void;
  showAdvanced(on: boolean): void;
  test(): Promise<void>;
  save(): Promise<void>;
  cancel(): void;
}

// Quiet for the sheet's own confirmations ("已…"), the error style otherwise.
export function isQuietMessage(message: string): boolean {
  return message.startsWith("已");
}

export function createSheetStore(services: WindowServices, onClose: () => void): SheetStore {
  const { host, settings, probe } = services;
  const tab = signal<SheetTab>("brain");
  const brain = createBrainForm(host, settings);
  const { presence, openrouterText } = brain;
  const secretsLoaded = signal(false);
  const advanced = signal(settings.settings.value.handsKind === "custom");
  const message = signal<string | null>(null);
  const saving = signal(false);
  const keys = createSourceKeys(settings.settings);
  let closed = false;

  const close = () => {
    if (closed) return;
    closed = true;
    onClose();
    // Brain readiness follows whatever the sheet changed, saved or not.
    services.checkBrainReady().catch(() => {});
  };

  return {
    tab,
    brain,
    secretsLoaded,
    advanced,
    message,
    saving,
    keys,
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
          if (!closed) message.value = failureText(failure);
        },
      );
    },
    showTab(next) {
      tab.value = next;
    },
    changeSource(patch) {
      keys.resetTest();
      settings.update(patch);
    },
    useDemoData(on) {
      keys.resetTest();
      settings.update({ handsKind: on ? "mock" : "tikhub" });
    },
    showAdvanced(on) {
      advanced.value = on;
    },
    async test() {
      message.value = null;
      const refusal = await keys.test(settings.settings.value.handsKind, (typed) => probe.run(undefined, typed));
      if (!closed) message.value = refusal;
    },
    async save() {
      if (saving.value || !secretsLoaded.value) return;
      message.value = null;
      saving.value = true;
      try {
        const refusal = await brain.check();
        if (refusal !== null) {
          if (!closed) message.value = refusal;
          return;
        }
        const values = keys.read();
        if (settings.settings.value.handsKind !== "mock" && !keys.isTested(values)) {
          message.value = "先点测试连接。通了再保存。";
          return;
        }
        await saveKeys(host, { openrouter: openrouterText.value, ...values });
        close();
      } catch (failure) {
        if (!closed) message.value = failureText(failure);
      } finally {
        saving.value = false;
      }
    },
    cancel: close,
  };
}
