import type { Host } from "../host/host";
import { elapsedResetKey } from "../features/run/progress";
import { BriefView } from "./BriefView";
import { EmptyState } from "./EmptyState";
import { LogDrawer } from "./LogDrawer";
import { Paper } from "./Paper";
import { RunProgress } from "./RunProgress";
import { StatusBar } from "./StatusBar";
import { Toolbar } from "./Toolbar";
import { useElapsed } from "./use-elapsed";
import { useMainWindow } from "./use-main-window";

function idleStatus(statusText: string | null, demoMode: boolean): string {
  if (statusText !== null) return statusText;
  return demoMode ? "演示 · 内置马新假样本" : "";
}

export function MainWindow({ host }: { host: Host }) {
  const w = useMainWindow(host);
  const elapsedMs = useElapsed(w.running, elapsedResetKey(w.progress));
  return (
    <div class="app">
      <Toolbar
        demoMode={w.demoMode}
        country={w.settings.country}
        query={w.query}
        running={w.running}
        onCountry={w.setCountry}
        onQuery={w.setQuery}
        onStart={w.start}
        onAbort={w.abort}
      />
      <Paper>
        {w.running && <RunProgress event={w.progress} elapsedMs={elapsedMs} brainLabel="脑子：演示" slowCli={false} />}
        {w.session && <BriefView session={w.session} dim={w.running} />}
        {!w.session && !w.running && <EmptyState demoMode={w.demoMode} />}
      </Paper>
      <StatusBar
        running={w.running}
        liveMessage={w.progress?.message ?? w.statusText ?? "在跑"}
        idleText={idleStatus(w.statusText, w.demoMode)}
        elapsedMs={elapsedMs}
        canSave={w.session !== null}
        logOpen={w.logOpen}
        onSave={w.save}
        onToggleLog={w.toggleLog}
      />
      {w.logOpen && <LogDrawer log={w.log} />}
    </div>
  );
}
