// The settings sheet: every choice the setup made, changeable later. Kinds,
// CLI, model and address apply at once; keys are written only by "完成".
import { signal, type ReadonlySignal } from "@preact/signals";
import type { WindowServices } from "../window-services";
import type { BrainKind, UiSettings } from "../settings/settings";
import type { CliKind, CliPresence } from "../../model/engine";
import { noClis, resolveBrainChoice } from "../../model/cli-choice";
import { failureText } from "../../failure";
import { readStoredKeys, saveKeys } from "../setup/secrets";
import { createSourceKeys, type SourceKeys } from "../setup/source-keys";

export type SheetTab = "brain" | "hands";

export interface SheetStore {
  readonly tab: ReadonlySignal<SheetTab>;
  readonly openrouterText: ReadonlySignal<string>;
  readonly secretsLoaded: ReadonlySignal<boolean>;
  readonly advanced: ReadonlySignal<boolean>;
  readonly message: ReadonlySignal<string | null>;
  readonly presence: ReadonlySignal<CliPresence | null>;
  // A save in progress (the CLI check may take up to twelve seconds).
  readonly saving: ReadonlySignal<boolean>;
  readonly keys: SourceKeys;
  open(): void;
  showTab(tab: SheetTab): void;
  chooseBrain(kind: BrainKind, cli?: CliKind | null): void;
  typeOpenrouter(text: string): void;
  setModel(id: string): void;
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
  const openrouterText = signal("");
  const secretsLoaded = signal(false);
  const advanced = signal(settings.settings.value.handsKind === "custom");
  const message = signal<string | null>(null);
  const presence = signal<CliPresence | null>(null);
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
    openrouterText,
    secretsLoaded,
    advanced,
    message,
    presence,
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
    chooseBrain(kind, cli) {
      const current = settings.settings.value;
      settings.update({ brainKind: kind, preferredCli: kind === "cli" ? (cli ?? current.preferredCli) : current.preferredCli });
    },
    typeOpenrouter(text) {
      openrouterText.value = text;
    },
    setModel(id) {
      settings.update({ openrouterModel: id });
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
      const current = settings.settings.value;
      if (current.brainKind === "openrouter" && !openrouterText.value.trim()) {
        message.value = "先贴 OpenRouter Key。";
        return;
      }
      saving.value = true;
      try {
        if (current.brainKind === "cli") {
          const choice = resolveBrainChoice(current.brainKind, current.preferredCli, presence.value ?? noClis);
          const cli = choice.kind === "cli" ? choice.cli : null;
          if (!cli) {
            message.value = "没有可用的本机 CLI，请选 OpenRouter。";
            return;
          }
          await host.probeCli(cli);
          settings.update({ brainKind: "cli", preferredCli: cli });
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
