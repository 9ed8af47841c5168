// The first-run setup: welcome, the brain ("1 / 2"), the data source
// ("2 / 2"). Choices go straight into the settings; keys are written to the
// secret store only when a step is confirmed.
import { signal, type ReadonlySignal } from "@preact/signals";
import type { WindowServices } from "../window-services";
import type { SourceKind } from "../settings/settings";
import type { CliPresence } from "../../model/engine";
import { cliLabels, firstPresentCli, noClis } from "../../model/cli-choice";
import { failureNotice } from "../../failure";
import { refusal, type Notice } from "../../notice";
import { createBrainForm, type BrainForm } from "../forms/brain-form";
import { createConfirm } from "../forms/confirm";
import { readStoredKeys, saveKeys } from "../forms/secrets";
import { createSourceFormParts, type SourceFormStore } from "../forms/source-form";

export type SetupStep = "welcome" | "brain" | "source";

export interface SetupStore extends SourceFormStore {
  readonly step: ReadonlySignal<SetupStep>;
  readonly brain: BrainForm;
  readonly secretsLoaded: ReadonlySignal<boolean>;
  readonly busy: ReadonlySignal<boolean>;
  readonly message: ReadonlySignal<Notice | null>;
  start(): void;
  toBrain(): void;
  continueToSource(): Promise<void>;
  demo(): Promise<void>;
  finish(demo: boolean): Promise<void>;
  dispose(): void;
}

export function createSetupStore(services: WindowServices, onFinish: () => void): SetupStore {
  const { host, settings, log, probe } = services;
  const step = signal<SetupStep>("welcome");
  const secretsLoaded = signal(false);
  const busy = signal(false);
  const message = signal<Notice | null>(null);
  const source = createSourceFormParts(settings, false);
  const { keys } = source;
  let chosenByHand = false;
  let disposed = false;
  const confirm = createConfirm(busy, message, () => disposed);
  const brain = createBrainForm(host, settings, () => {
    chosenByHand = true;
    message.value = null;
  });
  const { presence, openrouterText } = brain;

  const scanClis = async () => {
    let found: CliPresence;
    try {
      found = await host.call("detect_clis", {});
    } catch (failure) {
      // Without the scan the user can still go on with OpenRouter.
      found = noClis;
      if (!disposed) message.value = failureNotice(failure);
    }
    if (disposed || step.value !== "brain") return;
    presence.value = found;
    if (chosenByHand) return;
    const cli = firstPresentCli(found);
    settings.update(cli ? { brainKind: "cli", preferredCli: cli } : { brainKind: "openrouter" });
  };

  const store: SetupStore = {
    ...source,
    step,
    brain,
    secretsLoaded,
    busy,
    message,
    start() {
      readStoredKeys(host).then(
        (stored) => {
          if (disposed) return;
          openrouterText.value = stored.openrouter;
          keys.load(stored);
          secretsLoaded.value = true;
        },
        (failure) => {
          // Left unloaded on purpose: saving now would write empty keys
          // over the stored ones.
          if (!disposed) message.value = failureNotice(failure);
        },
      );
    },
    toBrain() {
      step.value = "brain";
      presence.value = null;
      void scanClis();
    },
    continueToSource: () =>
      confirm(async () => {
        const refused = await brain.check();
        if (refused !== null) return refused;
        const checked = settings.settings.value;
        if (checked.brainKind === "cli") log.add("info", `本机 ${cliLabels[checked.preferredCli ?? "grok"]} 可用`);
        await saveKeys(host, {
          openrouter: openrouterText.value,
          tikhub: keys.tikhubText.value,
          authorization: keys.authorizationText.value,
        });
        const chosen = settings.settings.value;
        log.add("info", chosen.brainKind === "cli" ? `已选用本机 ${cliLabels[chosen.preferredCli ?? "grok"]}` : "已保存 OpenRouter Key");
        if (!disposed) step.value = "source";
        return null;
      }),
    demo: () =>
      confirm(async () => {
        settings.update({ handsKind: "mock" });
        const outcome = await probe.run("mock");
        if (outcome !== null || disposed) return outcome;
        log.add("info", "已切换演示数据（内置假样本，不是 TikTok）");
        onFinish();
        return null;
      }),
    finish: (demo) =>
      confirm(async () => {
        const kind: SourceKind = demo ? "mock" : settings.settings.value.handsKind === "custom" ? "custom" : "tikhub";
        settings.update({ handsKind: kind });
        const values = keys.read();
        if (!demo && kind === "tikhub" && !values.tikhub) return refusal("没读到 Key。点一下输入框，重新粘贴一次。");
        if (!demo && !keys.isTested(values)) return refusal("先点测试连接。通了再完成。");
        await saveKeys(host, { openrouter: openrouterText.value, ...values });
        if (!disposed) onFinish();
        return null;
      }),
    async test() {
      message.value = null;
      const kind: SourceKind = settings.settings.value.handsKind === "custom" ? "custom" : "tikhub";
      const outcome = await keys.test(kind, (typed) => probe.run(kind, typed));
      if (!disposed) message.value = outcome;
    },
    dispose() {
      disposed = true;
    },
  };
  return store;
}
