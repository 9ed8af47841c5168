// Which local CLI to use and whether the configured brain can run now. The
// native side applies the same rules when it builds a brain; the forms and
// the window need them before any command runs.
import type { CliKind, CliPresence } from "./engine";

export const cliLabels: Record<CliKind, string> = {
  grok: "Grok CLI",
  claude: "Claude Code",
  codex: "Codex",
};

export const cliKinds: readonly CliKind[] = ["grok", "claude", "codex"];

export const noClis: CliPresence = { grok: false, claude: false, codex: false };

export function presentClis(presence: CliPresence): CliKind[] {
  return cliKinds.filter((kind) => presence[kind]);
}

export function firstPresentCli(presence: CliPresence): CliKind | null {
  return presentClis(presence)[0] ?? null;
}

export function cliPresenceText(presence: CliPresence): string {
  const labels = presentClis(presence).map((kind) => cliLabels[kind]);
  if (labels.length === 0) return "本机没有检测到 Grok / Claude Code / Codex。可以用 OpenRouter。";
  return `检测到 ${labels.join("、")}。默认用本机 CLI，也可以改走 OpenRouter。`;
}

export type ResolvedBrain = { kind: "openrouter" } | { kind: "cli"; cli: CliKind | null };

export function resolveBrainChoice(
  brainKind: string,
  preferredCli: CliKind | null,
  presence: CliPresence,
): ResolvedBrain {
  if (brainKind === "openrouter") return { kind: "openrouter" };
  if (preferredCli && presence[preferredCli]) return { kind: "cli", cli: preferredCli };
  return { kind: "cli", cli: firstPresentCli(presence) };
}

export function isBrainReady(
  brainKind: string,
  preferredCli: CliKind | null,
  presence: CliPresence,
  openRouterKey: string,
): boolean {
  const choice = resolveBrainChoice(brainKind, preferredCli, presence);
  return choice.kind === "openrouter" ? openRouterKey.trim() !== "" : choice.cli !== null;
}
