// Which brain and which data source a run asks the engine for, from the
// settings. The engine builds them; the window decides and logs the choice.
import { CommandError } from "../../host/command-error";
import type { Host } from "../../host/host";
import { cliLabels, resolveBrainChoice } from "../../model/cli-choice";
import type { BrainChoice, SourceChoice } from "../../model/engine";
import type { LogStore } from "../log/store";
import type { UiSettings } from "../settings/settings";

export type RunBrainKind = "demo" | "cli" | "openrouter";

export const cliMissingText = "本机 CLI 不可用，请改选 OpenRouter 或检查是否已安装。";

// Logs "脑子：{label}" for the brain it picks.
export async function chooseBrain(host: Host, settings: UiSettings, log: LogStore, scripted: boolean): Promise<BrainChoice> {
  if (scripted) {
    log.add("info", "脑子：演示");
    return { kind: "demo" };
  }
  if (settings.brainKind === "cli") {
    const presence = await host.call("detect_clis", {});
    const choice = resolveBrainChoice(settings.brainKind, settings.preferredCli, presence);
    if (choice.kind !== "cli" || choice.cli === null) throw new CommandError(cliMissingText, "brain_missing");
    log.add("info", `脑子：${cliLabels[choice.cli]}`);
    return { kind: "cli", cli: choice.cli };
  }
  const key = (await host.call("get_secret", { key: "openrouter_key" })) ?? "";
  if (key.trim() === "" && settings.handsKind === "mock") {
    log.add("info", "脑子：演示");
    return { kind: "demo" };
  }
  const model = settings.openrouterModel;
  log.add("info", model ? `脑子：OpenRouter · ${model}` : "脑子：OpenRouter");
  return { kind: "openrouter", model };
}

// The stored keys are read by the engine when it opens the source.
export function runSource(settings: UiSettings, demoData: boolean): SourceChoice {
  if (demoData) return { kind: "mock" };
  if (settings.handsKind === "tikhub") return { kind: "tikhub" };
  return { kind: "custom", url: settings.customMcpUrl };
}

export function brainKindOf(brain: BrainChoice): RunBrainKind {
  return brain.kind;
}

// The brain that runs, once chosen; before that, the one the settings name.
export function brainLabel(kind: RunBrainKind, settings: UiSettings, chosen: BrainChoice | null = null): string {
  if (chosen?.kind === "cli") return `脑子：本机 ${cliLabels[chosen.cli]}`;
  const shownKind = chosen?.kind ?? kind;
  if (shownKind === "cli") return `脑子：本机 ${cliLabels[settings.preferredCli ?? "grok"]}`;
  return shownKind === "openrouter" ? "脑子：OpenRouter" : "脑子：演示";
}

// What the window calls the live source: TikHub, or a custom MCP server by
// its address's host.
export function sourceName(settings: UiSettings): string {
  if (settings.handsKind === "tikhub") return "TikHub";
  try {
    const { host } = new URL(settings.customMcpUrl.trim());
    if (host !== "") return host;
  } catch {
    // Not an address: named by its kind below.
  }
  return "自定义 MCP";
}
