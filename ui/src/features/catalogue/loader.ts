// The OpenRouter model list behind the key field: loaded once the key has
// stopped changing for a moment, so a paste or a burst of typing makes one
// request, and a load that a newer key supersedes is stopped and its answer
// dropped.
import { signal, type ReadonlySignal } from "@preact/signals";
import type { StartedCommand } from "../../host/bridge";
import type { Host } from "../../host/host";
import type { ModelCatalog, ModelEntry, ModelGroup } from "../../model/engine";
import { failureNotice } from "../../failure";
import { done, info, refusal, type Notice } from "../../notice";

export const catalogueDelayMs = 400;
export const loadingText = "正在拉模型…";

export interface ModelSetting {
  // Read when a load runs, not when it is scheduled.
  get(): string;
  set(id: string): void;
}

export interface CatalogueLoader {
  readonly groups: ReadonlySignal<ModelGroup[]>;
  readonly loading: ReadonlySignal<boolean>;
  readonly message: ReadonlySignal<Notice | null>;
  keyChanged(key: string): void;
  // Stops whatever is pending; the form calls it when it goes away.
  dispose(): void;
}

export function loadedModels(groups: readonly ModelGroup[]): ModelEntry[] {
  return groups.flatMap((group) => group.models);
}

export function createCatalogueLoader(
  host: Pick<Host, "startCommand">,
  model: ModelSetting,
  delayMs: number = catalogueDelayMs,
): CatalogueLoader {
  const groups = signal<ModelGroup[]>([]);
  const loading = signal(false);
  const message = signal<Notice | null>(null);
  let timer: ReturnType<typeof setTimeout> | undefined;
  let inFlight: StartedCommand<ModelCatalog> | undefined;
  // Bumped by every change: a load whose generation has passed is cancelled.
  let generation = 0;

  const cancel = () => {
    generation += 1;
    clearTimeout(timer);
    timer = undefined;
    inFlight?.abort();
    inFlight = undefined;
  };

  const apply = (answer: ModelCatalog) => {
    groups.value = answer.groups;
    if (answer.defaultModel && answer.defaultModel !== model.get()) model.set(answer.defaultModel);
    // The native side answers a refused or unreachable catalogue with the
    // built-in models and the reason, and picks a model only when none is set.
    message.value = answer.error !== undefined ? refusal(answer.error) : done(`已加载 ${loadedModels(answer.groups).length} 个聊天模型`);
  };

  const load = async (key: string, mine: number) => {
    loading.value = true;
    message.value = info(loadingText);
    const started = host.startCommand("model_catalog", { apiKey: key, currentId: model.get() });
    inFlight = started;
    try {
      const answer = await started.result;
      if (mine === generation) apply(answer);
    } catch (failure) {
      if (mine === generation) message.value = failureNotice(failure);
    } finally {
      if (mine === generation) {
        loading.value = false;
        inFlight = undefined;
      }
    }
  };

  return {
    groups,
    loading,
    message,
    keyChanged(text) {
      cancel();
      const key = text.trim();
      if (!key) {
        groups.value = [];
        loading.value = false;
        message.value = null;
        return;
      }
      const mine = generation;
      timer = setTimeout(() => void load(key, mine), delayMs);
    },
    dispose: cancel,
  };
}
