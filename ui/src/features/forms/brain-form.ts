// The brain half of the setup's first step and of the settings sheet's
// "模型" tab: the CLI scan, the typed OpenRouter key, the choices (applied to
// the settings at once), and the check a confirm runs before keys are saved.
import { signal, type Signal } from "@preact/signals";
import type { Host } from "../../host/host";
import type { CliKind, CliPresence } from "../../model/engine";
import { noClis, resolveBrainChoice } from "../../model/cli-choice";
import type { BrainKind } from "../settings/settings";
import type { SettingsStore } from "../settings/store";
import { refusal, type Notice } from "../../notice";

export interface BrainForm {
  // None while the scan of local CLIs runs.
  readonly presence: Signal<CliPresence | null>;
  readonly openrouterText: Signal<string>;
  chooseBrain(kind: BrainKind, cli?: CliKind | null): void;
  typeOpenrouter(text: string): void;
  setModel(id: string): void;
  // The refusal to show, or null when the chosen brain can be used: an
  // OpenRouter key is there, or a present CLI answered its probe and is now
  // the settings' CLI.
  check(): Promise<Notice | null>;
}

export function createBrainForm(host: Host, settings: SettingsStore, onChoose: () => void = () => {}): BrainForm {
  const presence = signal<CliPresence | null>(null);
  const openrouterText = signal("");
  return {
    presence,
    openrouterText,
    chooseBrain(kind, cli) {
      onChoose();
      const current = settings.settings.value;
      settings.update({ brainKind: kind, preferredCli: kind === "cli" ? (cli ?? current.preferredCli) : current.preferredCli });
    },
    typeOpenrouter(text) {
      openrouterText.value = text;
    },
    setModel(id) {
      settings.update({ openrouterModel: id });
    },
    async check() {
      const current = settings.settings.value;
      if (current.brainKind === "openrouter") return openrouterText.value.trim() ? null : refusal("先贴 OpenRouter Key。");
      const choice = resolveBrainChoice(current.brainKind, current.preferredCli, presence.value ?? noClis);
      const cli = choice.kind === "cli" ? choice.cli : null;
      if (!cli) return refusal("没有可用的本机 CLI，请选 OpenRouter。");
      await host.probeCli(cli);
      settings.update({ brainKind: "cli", preferredCli: cli });
      return null;
    },
  };
}
