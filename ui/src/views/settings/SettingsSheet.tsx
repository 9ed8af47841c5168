// The settings sheet: a modal dialog over the window with the brain and the
// data source, saved by "完成" and left by "取消" or Escape.
import { useEffect, useMemo, useRef } from "preact/hooks";
import type { WindowServices } from "../../features/window-services";
import { createSheetStore, type SheetStore, type SheetTab } from "../../features/settings-sheet/store";
import { BrainFormPicker } from "../forms/BrainFormPicker";
import { NoticeLine } from "../forms/NoticeLine";
import { SourceForm } from "../forms/SourceForm";
import { keepFocusInside } from "./focus-trap";
import { ParallelField } from "./ParallelField";

export interface SettingsSheetProps {
  services: WindowServices;
  onClose(): void;
}

// The test ids are the ones the browser tests have always used.
const tabs: { tab: SheetTab; label: string; testId: string }[] = [
  { tab: "brain", label: "模型", testId: "sheet-tab-brain" },
  { tab: "source", label: "数据", testId: "sheet-tab-hands" },
];

function BrainTab({ store, services }: { store: SheetStore; services: WindowServices }) {
  return (
    <>
      <h2>模型</h2>
      <BrainFormPicker form={store.brain} services={services} />
    </>
  );
}

function SourceTab({ store, services }: { store: SheetStore; services: WindowServices }) {
  const settings = services.settings.settings.value;
  const demo = settings.handsKind === "mock";
  return (
    <>
      <h2>数据</h2>
      {demo ? (
        <p class="status">现在用演示数据，不是真 TikTok。本机 CLI 配好了也一样——brief 看起来像真的，样本是假的。</p>
      ) : (
        store.secretsLoaded.value && (
          <SourceForm form={store} services={services} />
        )
      )}
      <div>
        <button type="button" class="text-btn" onClick={() => store.useDemoData(!demo)} data-testid="toggle-demo-data">
          {demo ? "改回 TikHub" : "改用演示数据"}
        </button>
      </div>
      <ParallelField
        value={settings.parallelCalls}
        onChange={(parallelCalls) => services.settings.update({ parallelCalls })}
      />
    </>
  );
}

export function SettingsSheet({ services, onClose }: SettingsSheetProps) {
  const close = useRef(onClose);
  close.current = onClose;
  const store = useMemo(() => createSheetStore(services, () => close.current()), [services]);
  const sheet = useRef<HTMLDivElement>(null);

  useEffect(() => {
    store.open();
    // The keyboard goes into the sheet and back to where it was on closing.
    const before = document.activeElement;
    sheet.current?.querySelector<HTMLElement>("[role=tab][aria-selected=true]")?.focus();
    return () => {
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, [store]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      store.cancel();
    } else if (sheet.current) {
      keepFocusInside(sheet.current, event);
    }
  };

  const tab = store.tab.value;
  const probing = services.probe.probing.value;
  const waiting = probing || store.saving.value;
  return (
    <div class="overlay" data-testid="settings-overlay">
      <div class="sheet" role="dialog" aria-modal="true" aria-label="设置" ref={sheet} onKeyDown={onKeyDown} data-testid="settings-sheet">
        <div class="sheet-nav" role="tablist" aria-orientation="vertical">
          {tabs.map(({ tab: id, label, testId }) => (
            <button
              key={id}
              type="button"
              role="tab"
              id={`sheet-tab-${id}`}
              aria-selected={tab === id}
              aria-controls="sheet-pane"
              class={tab === id ? "on" : undefined}
              onClick={() => store.showTab(id)}
              data-testid={testId}
            >
              {label}
            </button>
          ))}
        </div>
        <div class="sheet-pane" id="sheet-pane" role="tabpanel" aria-labelledby={`sheet-tab-${tab}`}>
          <div class="sheet-body">
            {tab === "brain" ? <BrainTab store={store} services={services} /> : <SourceTab store={store} services={services} />}
            <NoticeLine notice={store.message.value} testId="sheet-message" alert />
          </div>
          <div class="sheet-actions">
            <button type="button" class="ghost" onClick={store.cancel} data-testid="sheet-cancel">
              取消
            </button>
            <button
              type="button"
              class="primary"
              disabled={waiting || !store.secretsLoaded.value}
              onClick={() => void store.save()}
              data-testid="sheet-save"
            >
              {waiting ? "在测…" : "完成"}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
