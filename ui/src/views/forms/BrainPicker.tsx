// The brain: one choice per local CLI found, or OpenRouter with its key and model.
import type { Host } from "../../host/host";
import type { BrainKind } from "../../features/settings/settings";
import type { CliKind, CliPresence } from "../../model/engine";
import { cliLabels, cliPresenceText, presentClis } from "../../model/cli-choice";
import { OpenRouterForm } from "./OpenRouterForm";

export interface BrainPickerProps {
  host: Pick<Host, "startCommand">;
  // None while the scan runs.
  presence: CliPresence | null;
  brainKind: BrainKind;
  preferredCli: CliKind | null;
  onChoose(kind: BrainKind, cli: CliKind | null): void;
  openrouterKey: string;
  onOpenrouterKey(text: string): void;
  modelId: string;
  onModel(id: string): void;
}

export function BrainPicker(props: BrainPickerProps) {
  const { presence, brainKind, preferredCli, onChoose } = props;
  const present = presence ? presentClis(presence) : [];
  return (
    <>
      <p class="status" data-testid="cli-presence">
        {presence ? cliPresenceText(presence) : "正在扫描本机 Grok / Claude Code / Codex…"}
      </p>
      {presence && (
        <div class="choice-list" role="group" aria-label="脑子">
          {present.map((cli) => (
            <Choice
              key={cli}
              on={brainKind === "cli" && preferredCli === cli}
              title={cliLabels[cli]}
              meta="已检测到。费用走这个 CLI 已登录的账号"
              onClick={() => onChoose("cli", cli)}
              testId={`brain-${cli}`}
            />
          ))}
          <Choice
            on={brainKind === "openrouter"}
            title="OpenRouter"
            meta={present.length > 0 ? "即使扫到了本机 CLI 也可以走云" : "贴 API Key，选模型"}
            onClick={() => onChoose("openrouter", preferredCli)}
            testId="brain-openrouter"
          />
        </div>
      )}
      {presence && brainKind === "cli" && present.length === 0 && (
        <p class="err">本机没扫到 CLI。请选 OpenRouter，或去装 Grok / Claude Code / Codex。</p>
      )}
      {brainKind === "openrouter" && (
        <OpenRouterForm
          host={props.host}
          keyText={props.openrouterKey}
          modelId={props.modelId}
          onKey={props.onOpenrouterKey}
          onModel={props.onModel}
        />
      )}
    </>
  );
}

interface ChoiceProps {
  on: boolean;
  title: string;
  meta: string;
  onClick(): void;
  testId: string;
}

function Choice({ on, title, meta, onClick, testId }: ChoiceProps) {
  return (
    <button type="button" class={on ? "choice on" : "choice"} aria-pressed={on} onClick={onClick} data-testid={testId}>
      {title}
      <span class="meta">{meta}</span>
    </button>
  );
}
