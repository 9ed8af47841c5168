// The first-run setup in place of the window: welcome, brain, data source.
import { useEffect, useMemo, useRef } from "preact/hooks";
import type { WindowServices } from "../../features/window-services";
import { createSetupStore, type SetupStore } from "../../features/setup/store";
import { BrainFormPicker } from "../forms/BrainFormPicker";
import { NoticeLine } from "../forms/NoticeLine";
import { SourceForm } from "../forms/SourceForm";

export interface FirstRunSetupProps {
  services: WindowServices;
  onFinish(): void;
}

function MessageLine({ store }: { store: SetupStore }) {
  return <NoticeLine notice={store.message.value} testId="setup-error" alert />;
}

function Welcome({ store, probing }: { store: SetupStore; probing: boolean }) {
  const busy = store.busy.value;
  return (
    <>
      <p class="kicker">Zindra</p>
      <h1>先看一遍，再配 Key</h1>
      <p class="setup-copy">没有 Key 也能跑。演示用内置马新假视频和假评论，不是 TikTok，也不打真实模型。</p>
      <MessageLine store={store} />
      <div class="setup-actions">
        <button type="button" class="primary" disabled={busy || probing} onClick={() => void store.demo()} data-testid="setup-demo">
          {busy || probing ? "在连…" : "先看演示"}
        </button>
        <button type="button" class="text-btn" onClick={store.toBrain} data-testid="setup-configure">
          去配自己的模型和数据
        </button>
      </div>
    </>
  );
}

function BrainStep({ store, services }: { store: SetupStore; services: WindowServices }) {
  const busy = store.busy.value;
  const loaded = store.secretsLoaded.value;
  return (
    <>
      <p class="kicker">1 / 2</p>
      <h1 tabIndex={-1}>模型</h1>
      <p class="setup-copy">本机 CLI 只负责写 brief。TikTok 真数据下一页贴 TikHub Key。只配 CLI 不配 TikHub，结果仍是假样本。</p>
      <BrainFormPicker form={store.brain} services={services} />
      <MessageLine store={store} />
      <div class="setup-actions">
        <button
          type="button"
          class="primary"
          disabled={!loaded || busy || store.brain.presence.value === null}
          onClick={() => void store.continueToSource()}
          data-testid="setup-continue"
        >
          {busy ? "在测…" : "继续"}
        </button>
        <button type="button" class="text-btn" disabled={!loaded || busy} onClick={() => void store.demo()} data-testid="setup-demo">
          没有 Key，先看演示
        </button>
      </div>
    </>
  );
}

function SourceStep({ store, services }: { store: SetupStore; services: WindowServices }) {
  const busy = store.busy.value;
  const loaded = store.secretsLoaded.value;
  const probing = services.probe.probing.value;
  return (
    <>
      <p class="kicker">2 / 2</p>
      <h1 tabIndex={-1}>TikTok 数据</h1>
      <p class="setup-copy">推荐 TikHub。没有 Key 可以先看演示——模型再真也是在读假评论。</p>
      <SourceForm form={store} services={services} hideAdvancedButton />
      <MessageLine store={store} />
      <div class="setup-actions">
        <button
          type="button"
          class="primary"
          disabled={busy || probing || !loaded}
          onClick={() => void store.finish(false)}
          data-testid="setup-finish"
        >
          {busy || probing ? "在连…" : "完成"}
        </button>
        <button type="button" class="text-btn" disabled={busy || !loaded} onClick={() => void store.finish(true)} data-testid="setup-demo-data">
          先用演示数据
        </button>
        {!store.advanced.value && (
          <button type="button" class="text-btn" onClick={() => store.showAdvanced(true)} data-testid="setup-advanced">
            高级
          </button>
        )}
      </div>
    </>
  );
}

export function FirstRunSetup({ services, onFinish }: FirstRunSetupProps) {
  const finish = useRef(onFinish);
  finish.current = onFinish;
  const store = useMemo(() => createSetupStore(services, () => finish.current()), [services]);
  useEffect(() => {
    store.start();
    return store.dispose;
  }, [store]);

  const step = store.step.value;
  // The button that led to the next step is gone; the keyboard continues
  // from the new step's heading.
  const card = useRef<HTMLElement>(null);
  const firstStep = useRef(true);
  useEffect(() => {
    if (firstStep.current) {
      firstStep.current = false;
      return;
    }
    card.current?.querySelector<HTMLElement>("h1")?.focus();
  }, [step]);

  return (
    <main class="setup" data-testid="setup">
      <section class="setup-card" data-step={step} ref={card}>
        {step === "welcome" && <Welcome store={store} probing={services.probe.probing.value} />}
        {step === "brain" && <BrainStep store={store} services={services} />}
        {step === "source" && <SourceStep store={store} services={services} />}
      </section>
    </main>
  );
}
