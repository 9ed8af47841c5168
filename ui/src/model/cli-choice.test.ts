import { describe, expect, it } from "vitest";
import type { CliPresence } from "./engine";
import { cliPresenceText, isBrainReady, presentClis, resolveBrainChoice } from "./cli-choice";

const claudeAndCodex: CliPresence = { grok: false, claude: true, codex: true };
const none: CliPresence = { grok: false, claude: false, codex: false };

describe("choosing a local CLI", () => {
  it("lists the present tools in the fixed order and names them", () => {
    expect(presentClis({ grok: true, claude: false, codex: true })).toEqual(["grok", "codex"]);
    expect(cliPresenceText(claudeAndCodex)).toBe("检测到 Claude Code、Codex。默认用本机 CLI，也可以改走 OpenRouter。");
    expect(cliPresenceText(none)).toBe("本机没有检测到 Grok / Claude Code / Codex。可以用 OpenRouter。");
  });

  it.each([
    ["codex", "codex"],
    ["grok", "claude"],
    [null, "claude"],
  ] as const)("prefers %s and gets %s when only Claude Code and Codex are present", (preferred, chosen) => {
    expect(resolveBrainChoice("cli", preferred, claudeAndCodex)).toEqual({ kind: "cli", cli: chosen });
  });

  it.each([
    ["cli", "claude", none, "sk-or", false],
    ["cli", null, claudeAndCodex, "", true],
    ["openrouter", "claude", claudeAndCodex, "   ", false],
    ["openrouter", null, none, " sk-or ", true],
  ] as const)("brainKind %s, preferred %s: ready %#", (kind, preferred, presence, key, ready) => {
    expect(isBrainReady(kind, preferred, presence, key)).toBe(ready);
  });
});
