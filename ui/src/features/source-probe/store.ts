// The window's one data-source probe, shared by the setup, the settings
// sheet and the window's own check of the demo source.
import { signal } from "@preact/signals";
import { failureNotice } from "../../failure";
import { info, refusal } from "../../notice";
import type { StartedCommand } from "../../host/bridge";
import type { Host } from "../../host/host";
import type { ProbeResult, SourceChoice } from "../../model/engine";
import type { LogStore } from "../log/store";
import type { SourceKind, UiSettings } from "../settings/settings";
import type { SourceProbe, TypedSourceKeys } from "./probe";

function typed(value: string | undefined): string | undefined {
  const trimmed = value?.trim() ?? "";
  return trimmed === "" ? undefined : trimmed;
}

// A typed key goes along only when the user has typed one; otherwise the
// native side reads the stored secret.
export function sourceChoiceFor(kind: SourceKind | string, settings: UiSettings, keys: TypedSourceKeys = {}): SourceChoice {
  if (kind === "mock") return { kind: "mock" };
  if (kind === "tikhub") {
    const apiKey = typed(keys.apiKey);
    return apiKey === undefined ? { kind: "tikhub" } : { kind: "tikhub", apiKey };
  }
  const authorization = typed(keys.authorization);
  const url = settings.customMcpUrl;
  return authorization === undefined ? { kind: "custom", url } : { kind: "custom", url, authorization };
}

export function createSourceProbe(host: Host, settings: () => UiSettings, log: LogStore): SourceProbe {
  const probing = signal(false);
  const result = signal<SourceProbe["result"]["value"]>(null);
  // The probe under way; a newer one stops it (a server that never answers
  // would otherwise hold a worker until its time limit) and owns the state.
  let inFlight: StartedCommand<ProbeResult> | undefined;
  return {
    probing,
    result,
    async run(kind, keys) {
      const current = settings();
      const chosen = kind ?? current.handsKind;
      inFlight?.abort();
      const started = host.startCommand("probe_source", { source: sourceChoiceFor(chosen, current, keys) });
      inFlight = started;
      const superseded = () => inFlight !== started;
      probing.value = true;
      try {
        log.add("info", `探测数据源：${chosen}`);
        const probe = await started.result;
        if (superseded()) return info("已有新的探测。");
        result.value = probe;
        for (const finding of probe.findings) log.add(finding.ok ? "ok" : "error", finding.detail);
        if (probe.ok) return null;
        const details = probe.findings
          .filter((finding) => !finding.ok)
          .map((finding) => finding.detail)
          .join(" ");
        // A refusal without a failed finding still must not read as success.
        return refusal(details || probe.blockedReason || "数据源不可用。");
      } catch (failure) {
        const message = failureNotice(failure);
        if (superseded()) return message;
        result.value = null;
        log.add("error", message.text);
        return message;
      } finally {
        if (!superseded()) {
          inFlight = undefined;
          probing.value = false;
        }
      }
    },
  };
}
