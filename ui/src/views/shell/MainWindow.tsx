import { useEffect } from "preact/hooks";
import { compareTargets, comparisonSides } from "../../features/compare/targets";
import { brainLabel, sourceName } from "../../features/run/brain";
import type { WindowModel } from "../../features/run/window";
import type { RunRow } from "../../model/engine";
import { CompareBar } from "../compare/CompareBar";
import { ComparisonView } from "../compare/ComparisonView";
import { HistoryDrawer } from "../history/HistoryDrawer";
import { LogDrawer } from "../log/LogDrawer";
import { ReportView } from "../report/ReportView";
import { EmptyState } from "../run/EmptyState";
import { PackBar } from "../run/PackBar";
import { RunProgress } from "../run/RunProgress";
import { StatusBar } from "../run/StatusBar";
import { SettingsSheet } from "../settings/SettingsSheet";
import { Toolbar } from "./Toolbar";

function idleStatus(statusText: string | null, demoMode: boolean, brainReady: boolean): string {
  if (statusText !== null) return statusText;
  if (!demoMode) return "";
  return brainReady ? "演示数据 · 不是真 TikTok" : "演示 · 内置马新假样本";
}

// Another window may have changed the history while this one was away.
function useHistoryCheckOnFocus(model: WindowModel): void {
  useEffect(() => {
    const onFocus = () => void model.history.refreshIfChanged();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [model]);
}

// Escape closes the topmost overlay: the sheet, then the history, then the log.
function useEscapeCloses(model: WindowModel): void {
  useEffect(() => {
    const { settingsOpen, historyOpen, logOpen } = model.overlays;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.isComposing) return;
      const open = [settingsOpen, historyOpen, logOpen].find((flag) => flag.value);
      if (!open) return;
      open.value = false;
      event.preventDefault();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [model]);
}

// Only wires the stores to the views. The elapsed time is handed down as a
// signal and read by the progress panel and the status bar alone.
export function MainWindow({ model }: { model: WindowModel }) {
  const { run, overlays, history, log, ticker } = model;
  useEscapeCloses(model);
  useHistoryCheckOnFocus(model);
  const settings = model.settings.settings.value;
  const demoMode = model.demoMode();
  const brainReady = model.brain.ready.value;
  const running = run.running.value;
  const shown = run.shown.value;
  const runs = history.runs.value;
  const runKind = run.runBrainKind.value;
  const { compare } = model;
  const comparison = compare.state.value;
  const comparing = comparison.status !== "closed";
  const openComparison = (row: RunRow) => {
    if (!shown) return;
    const { a, b } = comparisonSides(shown, row);
    overlays.historyOpen.value = false;
    void compare.open(a, b, shown.id);
  };
  return (
    <div class={run.wordPack.value ? "app has-pack" : "app"}>
      <Toolbar
        demoMode={demoMode}
        country={settings.country}
        query={run.query.value}
        running={running}
        historyOpen={overlays.historyOpen.value}
        settingsOpen={overlays.settingsOpen.value}
        onCountry={(country) => model.settings.update({ country })}
        onQuery={(text) => (run.query.value = text)}
        onSubmit={() => void run.submitQuery()}
        onStart={() => void run.start()}
        onAbort={() => run.abortFromButton()}
        onToggleHistory={() => (overlays.historyOpen.value = !overlays.historyOpen.value)}
        onOpenSettings={() => (overlays.settingsOpen.value = true)}
      />
      <PackBar run={run} />
      <main class="paper" data-testid="paper" tabIndex={0} aria-label="报告">
        {!shown && <h1 class="visually-hidden">Zindra</h1>}
        {running && (
          <RunProgress
            event={run.progress.value}
            elapsed={ticker.elapsed}
            brainLabel={brainLabel(runKind, settings, run.runBrain.value)}
            slowCli={runKind === "cli"}
          />
        )}
        {shown && !comparing && (
          <CompareBar
            country={shown.country}
            targets={compareTargets(shown, runs)}
            disabled={running}
            onCompare={openComparison}
          />
        )}
        {shown && !comparing && (
          <ReportView
            model={shown.report}
            dim={running}
            answersShown={run.answersShown.value}
            onOpenVideo={model.services.host.openExternal}
          />
        )}
        {comparing && (
          <ComparisonView
            state={comparison}
            estimate={compare.estimate.value}
            pairing={compare.pairing.value}
            allSharedVideos={compare.allSharedVideos.value}
            onClose={compare.close}
            onPairThemes={() => void compare.pairThemes()}
            onShowAllSharedVideos={compare.showAllSharedVideos}
          />
        )}
        {!shown && !running && (
          <EmptyState
            run={run}
            demoMode={demoMode}
            brainReady={brainReady}
            sourceName={sourceName(settings)}
            newest={runs[0] ?? null}
          />
        )}
      </main>
      <StatusBar
        running={running}
        liveMessage={run.progress.value?.message ?? run.statusText.value ?? "在跑"}
        idleText={idleStatus(run.statusText.value, demoMode, brainReady)}
        elapsed={ticker.elapsed}
        hasSession={shown !== null}
        followUpText={run.followUpText.value}
        logOpen={overlays.logOpen.value}
        onFollowUpText={(text) => (run.followUpText.value = text)}
        onFollowUp={() => void run.askFollowUp()}
        onSave={() => void (comparing ? compare.save() : run.save())}
        onToggleLog={() => (overlays.logOpen.value = !overlays.logOpen.value)}
      />
      {overlays.historyOpen.value && (
        <HistoryDrawer
          runs={runs}
          activeId={shown?.id ?? null}
          now={Date.now()}
          onOpen={(row) => void run.openSaved(row)}
          onDelete={(id) => void history.remove(id)}
          onCompare={shown && !running ? openComparison : undefined}
        />
      )}
      {overlays.logOpen.value && <LogDrawer entries={log.entries.value} />}
      {overlays.settingsOpen.value && (
        <SettingsSheet services={model.services} onClose={() => (overlays.settingsOpen.value = false)} />
      )}
    </div>
  );
}
