// The OpenRouter key and the model chosen from the live catalogue.
import { useEffect, useId, useMemo, useRef } from "preact/hooks";
import type { Host } from "../../host/host";
import type { ModelGroup } from "../../model/engine";
import { createCatalogueLoader, loadedModels, loadingText } from "../../features/catalogue/loader";
import { NoticeLine } from "./NoticeLine";

export interface OpenRouterFormProps {
  host: Pick<Host, "startCommand">;
  keyText: string;
  modelId: string;
  onKey(text: string): void;
  onModel(id: string): void;
}

interface ModelOptionsProps {
  keyBlank: boolean;
  modelId: string;
  groups: ModelGroup[];
  loading: boolean;
}

function ModelOptions({ keyBlank, modelId, groups, loading }: ModelOptionsProps) {
  if (keyBlank) return <option value={modelId}>贴 Key 后加载模型</option>;
  const known = loadedModels(groups).some((model) => model.id === modelId);
  const placeholder = (loading && groups.length === 0) || modelId === "" ? loadingText : modelId;
  return (
    <>
      {!known && <option value={modelId}>{placeholder}</option>}
      {groups.map((group) => (
        <optgroup key={group.label} label={group.label}>
          {group.models.map((model) => (
            <option key={model.id} value={model.id}>
              {model.label}
            </option>
          ))}
        </optgroup>
      ))}
    </>
  );
}

export function OpenRouterForm({ host, keyText, modelId, onKey, onModel }: OpenRouterFormProps) {
  const keyId = useId();
  const modelFieldId = useId();
  // The loader reads the model when a load runs, so it sees the latest one.
  const latest = useRef({ modelId, onModel });
  latest.current = { modelId, onModel };
  const loader = useMemo(
    () =>
      createCatalogueLoader(host, {
        get: () => latest.current.modelId,
        set: (id) => latest.current.onModel(id),
      }),
    [host],
  );
  useEffect(() => loader.keyChanged(keyText), [loader, keyText]);
  useEffect(() => () => loader.dispose(), [loader]);

  const keyBlank = keyText.trim() === "";
  return (
    <>
      <div class="field">
        <label for={keyId}>OpenRouter API Key</label>
        <input
          id={keyId}
          type="password"
          autoComplete="new-password"
          spellcheck={false}
          placeholder="sk-or-v1-…"
          value={keyText}
          onInput={(event) => onKey(event.currentTarget.value)}
          data-testid="openrouter-key"
        />
      </div>
      <div class="field">
        <label for={modelFieldId}>模型</label>
        <select
          id={modelFieldId}
          value={modelId}
          disabled={keyBlank}
          onChange={(event) => onModel(event.currentTarget.value)}
          data-testid="openrouter-model"
        >
          <ModelOptions keyBlank={keyBlank} modelId={modelId} groups={loader.groups.value} loading={loader.loading.value} />
        </select>
      </div>
      <NoticeLine notice={loader.message.value} testId="catalogue-message" />
    </>
  );
}
