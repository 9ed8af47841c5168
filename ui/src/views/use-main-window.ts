// The main window's state and what its buttons do. For now every run uses
// the scripted demo brain on the built-in demo videos.
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { failureText } from "../failure";
import type { Host } from "../host/host";
import { appendLog, type LogEntry, type LogLevel } from "../features/log/log";
import type { BrainChoice, SourceChoice } from "../model/engine";
import type { Country, ProgressEvent, ResearchSession } from "../model/records";
import { browserStorage, isDemoDataMode, loadSettings, saveSettings, type UiSettings } from "../features/settings/settings";

const demoBrain: BrainChoice = { kind: "demo" };
const demoSource: SourceChoice = { kind: "mock" };

export interface MainWindowState {
  settings: UiSettings;
  demoMode: boolean;
  query: string;
  running: boolean;
  progress: ProgressEvent | null;
  session: ResearchSession | null;
  statusText: string | null;
  log: LogEntry[];
  logOpen: boolean;
  setQuery(query: string): void;
  setCountry(country: Country): void;
  start(): void;
  abort(): void;
  save(): void;
  toggleLog(): void;
}

export function useMainWindow(host: Host): MainWindowState {
  const storage = useMemo(browserStorage, []);
  const [settings, setSettings] = useState(() => loadSettings(storage));
  const [query, setQuery] = useState("");
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<ProgressEvent | null>(null);
  const [session, setSession] = useState<ResearchSession | null>(null);
  const [statusText, setStatusText] = useState<string | null>(null);
  const [log, setLog] = useState<LogEntry[]>([]);
  const [logOpen, setLogOpen] = useState(false);
  // Refs, not state: a second Enter may arrive before the re-render that
  // would show the first run has begun.
  const runningRef = useRef(false);
  const runIdRef = useRef<string | null>(null);

  // Written right after loading (so a broken record is replaced at once) and
  // after every change.
  useEffect(() => saveSettings(storage, settings), [storage, settings]);

  const addLog = useCallback((level: LogLevel, message: string) => {
    setLog((current) => appendLog(current, level, message));
  }, []);

  const notice = useCallback(
    (event: ProgressEvent) => {
      setProgress(event);
      setStatusText(event.message);
      addLog("info", event.message);
    },
    [addLog],
  );

  // Every failure ends the same way: its one line in the status bar and the log.
  const reportFailure = useCallback(
    (error: unknown) => {
      const text = failureText(error);
      setStatusText(text);
      addLog("error", text);
    },
    [addLog],
  );

  const demoMode = isDemoDataMode(settings);

  const start = useCallback(async () => {
    if (runningRef.current) return;
    const keyword = query.trim();
    if (keyword === "") {
      setStatusText(demoMode ? "先输入关键词，演示可先搜空气炸锅" : "先输入关键词");
      return;
    }
    runningRef.current = true;
    setQuery(keyword);
    setSession(null);
    setRunning(true);
    notice({ phase: "expand", message: "演示：正在扩词" });
    addLog("info", "开始演示研究（内置马新假样本，不是 TikTok）");
    addLog("info", "脑子：演示");
    try {
      const run = host.startCommand(
        "run_research",
        { keyword, country: settings.country, brain: demoBrain, source: demoSource },
        notice,
      );
      runIdRef.current = run.runId;
      const finished = await run.result;
      setSession(finished);
      setStatusText(finished.brief.incomplete ? "不完整 brief" : "完成");
    } catch (error) {
      reportFailure(error);
      setLogOpen(true);
    } finally {
      runningRef.current = false;
      runIdRef.current = null;
      setRunning(false);
    }
  }, [query, demoMode, settings.country, host, notice, addLog, reportFailure]);

  const abort = useCallback(() => {
    const runId = runIdRef.current;
    if (runId === null) return;
    host.call("abort_run", { runId }).catch((error: unknown) => addLog("error", failureText(error)));
  }, [host, addLog]);

  const save = useCallback(async () => {
    if (!session || runningRef.current) return;
    try {
      const location = await host.saveMarkdown(
        `Zindra-${settings.country}-${session.keyword}.md`,
        session.brief.markdown,
      );
      if (location === null) return;
      setStatusText("已保存");
      addLog("ok", `已保存 ${location}`);
    } catch (error) {
      reportFailure(error);
    }
  }, [session, settings.country, host, addLog, reportFailure]);

  const setCountry = useCallback((country: Country) => {
    setSettings((current) => (current.country === country ? current : { ...current, country }));
  }, []);

  const toggleLog = useCallback(() => setLogOpen((open) => !open), []);

  return {
    settings,
    demoMode,
    query,
    running,
    progress,
    session,
    statusText,
    log,
    logOpen,
    setQuery,
    setCountry,
    start: () => void start(),
    abort,
    save: () => void save(),
    toggleLog,
  };
}
