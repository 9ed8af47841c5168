// What the views reach the outside through: the bridge's typed `call` and
// `startCommand`, plus the few operations whose form differs between the
// desktop window and a plain browser (saving, opening links).
import type { CliKind } from "../model/engine";
import { type Bridge } from "./bridge";
import { downloadText } from "./download";

export interface Host extends Bridge {
  // Where the file went, or null when the user cancelled the save dialog.
  saveMarkdown(name: string, text: string): Promise<string | null>;
  openExternal(url: string): Promise<void>;
  // The CLI's `--version` answer; any answer, even an empty one, is success.
  probeCli(kind: CliKind): Promise<string>;
  uiReady(): Promise<void>;
}

export interface HostEnvironment {
  document: Document;
  open(url: string, target: string, features: string): unknown;
}

function isWebAddress(url: string): boolean {
  try {
    const { protocol } = new URL(url);
    return protocol === "https:" || protocol === "http:";
  } catch {
    return false;
  }
}

export function createHost(bridge: Bridge, env: HostEnvironment): Host {
  const desktop = bridge.kind === "desktop";
  return {
    kind: bridge.kind,
    call: bridge.call,
    startCommand: bridge.startCommand,
    saveMarkdown: async (name, text) => {
      if (desktop) return bridge.call("save_markdown", { name, contents: text });
      downloadText(env.document, name, text, "text/markdown");
      return name;
    },
    openExternal: async (url) => {
      if (desktop) {
        await bridge.call("open_external", { url });
      } else if (isWebAddress(url)) {
        env.open(url, "_blank", "noopener,noreferrer");
      }
    },
    probeCli: (kind) => bridge.call("probe_cli", { kind }),
    uiReady: async () => {
      await bridge.call("ui_ready", {});
    },
  };
}
