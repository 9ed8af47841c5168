// The run controller: starts a research (expansion, the three-second
// countdown over the word pack, the research itself), resumes after the pack
// was edited, answers follow-ups, saves the brief, and opens saved runs.
import { batch, signal, type ReadonlySignal } from "@preact/signals";
import { failureText } from "../../failure";
import type { Host } from "../../host/host";
import type { BrainChoice, RunRow, RunView, SourceChoice } from "../../model/engine";
import type { Country, ProgressEvent, TermLanguage, WordPack } from "../../model/records";
import type { HistoryStore } from "../history/store";
import type { LogStore } from "../log/store";
import { isDemoDataMode } from "../settings/settings";
import type { SettingsStore } from "../settings/store";
import { AbortHandle } from "./abort-handle";
import { brainKindOf, chooseBrain, runSource, sourceName, type RunBrainKind } from "./brain";
import { keywordTooLong } from "./keyword";
import { toggleTerm } from "./pack";

export interface RunDeps {
  host: Host;
  settings: SettingsStore;
  log: LogStore;
  history: HistoryStore;
  brainReady: ReadonlySignal<boolean>;
  brainCheckInFlight?: () => Promise<void> | null;
  openLogDrawer(): void;
  closeHistoryDrawer(): void;
  now?: () => number;
  wait?: (ms: number) => Promise<void>;
}

export const countdownSeconds = 3;
// "中止" takes the place of "研究" under the pointer; a double click on
// "研究" must not stop the run its first click started.
export const abortGuardMs = 500;
export const demoKeyword = "空气炸锅";
export const connectingMessage = "正在连接数据源…";

const historyStatus = (run: RunView) =>
  run.demo ? "本地历史 · 演示数据 · 追问不重新搜" : "本地历史 · 追问不重新搜";

export function createRunStore(deps: RunDeps) {
  const { host, settings, log, history } = deps;
  const now = deps.now ?? Date.now;
  const wait = deps.wait ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));

  const query = signal("");
  const wordPack = signal<WordPack | null>(null);
  const countdown = signal<number | null>(null);
  const packEditing = signal(false);
  const statusText = signal<string | null>(null);
  // The run on show: its report and what the window needs to act on it; the
  // session itself stays on the native side.
  const shown = signal<RunView | null>(null);
  const running = signal(false);
  const followUpText = signal("");
  const progress = signal<ProgressEvent | null>(null);
  const runBrainKind = signal<RunBrainKind>("demo");
  // The brain the run actually asks, once chosen; until then the label
  // follows runBrainKind.
  const runBrain = signal<BrainChoice | null>(null);
  // What the shown pack is expected to cost: during the countdown and the
  // editing, then during the run, narrowed once the search has found
  // `estimateVideos` videos.
  const estimate = signal<string | null>(null);
  const estimateVideos = signal<number | null>(null);
  // Counts the follow-up answers shown, so the view can bring the newest
  // into sight.
  const answersShown = signal(0);

  let abortHandle: AbortHandle | null = null;
  let pausedForEdit = false;
  // Set while a start waits for the brain check, so a second Enter meanwhile
  // starts nothing.
  let waitingForBrain = false;
  let runningSince = 0;
  // The pack, brain and source the shown estimate is for; a newer request
  // outdates the answers still on their way.
  let estimateFor: { keyword: string; country: Country; brain: BrainChoice; source: SourceChoice } | null = null;
  let estimateRequest = 0;

  const current = () => settings.settings.value;
  const demoMode = () => isDemoDataMode(current());

  const notice = (event: ProgressEvent) => {
    batch(() => {
      progress.value = event;
      statusText.value = event.message;
    });
    log.add("info", event.message);
  };

  const fail = (failure: unknown) => {
    const message = failureText(failure);
    statusText.value = message;
    log.add("error", message);
  };

  const beginRunning = (kind: RunBrainKind) => {
    batch(() => {
      running.value = true;
      runBrainKind.value = kind;
      runBrain.value = null;
      progress.value = null;
    });
    runningSince = now();
  };

  // Without a usable brain, demo data falls back to the scripted one.
  const expectedKind = (): RunBrainKind => {
    if (current().brainKind === "cli") return "cli";
    return demoMode() && !deps.brainReady.value ? "demo" : "openrouter";
  };

  const brainFor = async (scripted: boolean) => {
    const brain = await chooseBrain(host, current(), log, scripted);
    batch(() => {
      runBrain.value = brain;
      runBrainKind.value = brainKindOf(brain);
    });
    return brain;
  };

  const endRunning = (handle: AbortHandle | null) => {
    running.value = false;
    if (abortHandle === handle) abortHandle = null;
  };

  // An estimate is a courtesy: when it cannot be made the run goes on
  // without one.
  const requestEstimate = async (pack: WordPack) => {
    if (!estimateFor) return;
    const request = ++estimateRequest;
    try {
      const answer = await host.call("estimate_run", { ...estimateFor, wordPack: pack });
      if (request === estimateRequest) estimate.value = answer.summary;
    } catch {
      if (request === estimateRequest) estimate.value = null;
    }
  };

  const record = (finished: RunView) => {
    shown.value = finished;
    return history.recorded(finished);
  };

  // One run_research under `handle`, shown and recorded when it ends.
  const research = async (pack: WordPack, handle: AbortHandle, country: Country, demoData: boolean, brain: BrainChoice) => {
    const finished = await handle.follow(
      host.startCommand(
        "run_research",
        {
          keyword: pack.input,
          country,
          brain,
          source: runSource(current(), demoData),
          wordPack: pack,
          parallel: current().parallelCalls,
        },
        notice,
        {
          stopped: handle.aborted,
          onEstimate: (narrowed) => {
            estimateRequest += 1; // a countdown answer still on its way is older
            batch(() => {
              estimate.value = narrowed.summary;
              estimateVideos.value = narrowed.videos;
            });
          },
        },
      ),
    );
    batch(() => {
      wordPack.value = finished.wordPack ?? pack;
      statusText.value = finished.report.incomplete ? "不完整 brief" : "完成";
    });
    await record(finished);
  };

  // A start passes the market it began with: the switch stays usable during
  // the run without moving it. A resume searches the market chosen now.
  const researchStep = async (
    pack: WordPack,
    handle: AbortHandle,
    country = current().country,
    demoData = demoMode(),
    scripted = false,
  ) => {
    const brain = await brainFor(scripted);
    try {
      await research(pack, handle, country, demoData, brain);
    } finally {
      // The narrowed estimate was this run's; a pack still being edited is
      // estimated afresh for the next one.
      if (estimateVideos.value !== null) {
        estimateVideos.value = null;
        void requestEstimate(wordPack.value ?? pack);
      }
    }
  };

  const start = async (text: string = query.value, demoForced = false) => {
    if (running.value || waitingForBrain) return;
    const checking = deps.brainCheckInFlight?.();
    if (checking) {
      waitingForBrain = true;
      await checking;
      waitingForBrain = false;
      if (running.value) return;
    }
    const keyword = text.trim();
    const demoData = demoForced || demoMode();
    const scripted = demoForced || (demoData && !deps.brainReady.value);
    if (keyword === "") {
      statusText.value = demoData ? "先输入关键词，演示可先搜空气炸锅" : "先输入关键词";
      return;
    }
    const tooLong = keywordTooLong(keyword);
    if (tooLong !== null) {
      statusText.value = tooLong;
      return;
    }
    if (!demoData && !deps.brainReady.value) {
      statusText.value = "先配脑子（本机 CLI 或 OpenRouter），或点下面用演示跑一遍";
      deps.openLogDrawer();
      log.add("error", "没有可用的脑子，研究没启动");
      return;
    }
    if (demoForced && !demoMode()) settings.update({ handsKind: "mock" });

    const { country } = current();
    batch(() => {
      query.value = keyword;
      shown.value = null;
      estimate.value = null;
      estimateVideos.value = null;
    });
    beginRunning(scripted ? "demo" : current().brainKind === "cli" ? "cli" : "openrouter");
    const handle = new AbortHandle();
    abortHandle = handle;
    pausedForEdit = false;
    try {
      notice({ phase: "expand", message: scripted ? "演示：正在扩词" : "正在扩词" });
      log.add(
        "info",
        scripted
          ? "开始演示研究（内置马新假样本，不是 TikTok）"
          : demoData
            ? "开始研究（演示数据，不是 TikTok）"
            : `开始研究（${sourceName(current())} 真数据）`,
      );
      const brain = await brainFor(scripted);
      const pack = await handle.follow(
        host.startCommand("expand_word_pack", { keyword, country, brain }, notice),
      );
      batch(() => {
        wordPack.value = pack;
        packEditing.value = false;
      });
      estimateFor = { keyword, country, brain, source: runSource(current(), demoData) };
      void requestEstimate(pack);
      for (let n = countdownSeconds; n >= 1; n -= 1) {
        if (handle.aborted || pausedForEdit) break;
        countdown.value = n;
        notice({ phase: "search", message: `词包可改，${n}s 后搜索` });
        await wait(1000);
      }
      countdown.value = null;
      if (pausedForEdit && !handle.aborted) {
        statusText.value = "改词包后按回车继续";
        return;
      }
      // Opening a live source can take a while; the panel says so, with
      // its own elapsed time, instead of the countdown's last second.
      notice({ phase: "search", message: connectingMessage });
      // The pack as shown now: chips switched off during the countdown count.
      await researchStep(wordPack.value ?? pack, handle, country, demoData, scripted);
    } catch (failure) {
      countdown.value = null;
      fail(failure);
      deps.openLogDrawer();
    } finally {
      endRunning(handle);
    }
  };

  const resume = async () => {
    const pack = wordPack.value;
    if (!pack || running.value) return;
    beginRunning(expectedKind());
    batch(() => {
      estimate.value = null;
      estimateVideos.value = null;
    });
    const handle = new AbortHandle();
    abortHandle = handle;
    try {
      notice({ phase: "search", message: "正在搜索" });
      await researchStep(pack, handle);
    } catch (failure) {
      fail(failure);
    } finally {
      endRunning(handle);
    }
  };

  const askFollowUp = async () => {
    const asked = shown.value;
    const question = followUpText.value.trim();
    if (!asked || question === "" || running.value) return;
    beginRunning(expectedKind());
    const handle = new AbortHandle();
    abortHandle = handle;
    try {
      notice({ phase: "followup", message: "正在回答追问" });
      const brain = await brainFor(false);
      const answered = await handle.follow(
        host.startCommand("ask_follow_up", { id: asked.id, question, brain }),
      );
      if (shown.value?.id === asked.id) {
        batch(() => {
          shown.value = { ...shown.value!, report: answered.report };
          answersShown.value += 1;
        });
      }
      if (answered.recordError) log.add("error", answered.recordError);
      // The run moved to the top of the history.
      void history.load();
      batch(() => {
        followUpText.value = "";
        statusText.value = "追问完成";
      });
      log.add("info", "追问完成");
    } catch (failure) {
      fail(failure);
    } finally {
      endRunning(handle);
    }
  };

  return {
    query,
    wordPack,
    countdown,
    packEditing,
    statusText,
    shown,
    running,
    followUpText,
    progress,
    runBrainKind,
    runBrain,
    estimate,
    estimateVideos,
    answersShown,
    start,
    resume,
    askFollowUp,

    // Enter in the search field: resumes while the pack is being edited.
    submitQuery() {
      return packEditing.value ? resume() : start();
    },

    abort() {
      abortHandle?.abort();
    },

    // The toolbar's "中止": ignored right after it appeared.
    abortFromButton() {
      if (now() - runningSince < abortGuardMs) return;
      abortHandle?.abort();
    },

    pauseForEdit() {
      pausedForEdit = true;
      batch(() => {
        packEditing.value = true;
        countdown.value = null;
      });
    },

    toggleChip(term: string, lang: TermLanguage) {
      const pack = wordPack.value;
      if (!packEditing.value || !pack) return;
      wordPack.value = toggleTerm(pack, term, lang);
      void requestEstimate(wordPack.value);
    },

    async save() {
      const run = shown.value;
      if (!run || running.value) return;
      try {
        const markdown = await host.call("export_brief", { id: run.id });
        const location = await host.saveMarkdown(`Zindra-${current().country}-${run.keyword}.md`, markdown);
        if (location === null) return;
        statusText.value = "已保存";
        log.add("ok", `已保存 ${location}`);
      } catch (failure) {
        fail(failure);
      }
    },

    async openSaved(row: RunRow) {
      try {
        const run = await host.call("open_run", { id: row.id });
        batch(() => {
          shown.value = run;
          wordPack.value = run.wordPack;
          query.value = run.keyword;
          statusText.value = historyStatus(run);
        });
        settings.update({ country: run.country });
        deps.closeHistoryDrawer();
      } catch (failure) {
        fail(failure);
        void history.load();
      }
    },

    // At start-up: the newest stored run, without replacing anything the
    // user has already put on screen.
    async showNewest(row: RunRow) {
      let run: RunView;
      try {
        run = await host.call("open_run", { id: row.id });
      } catch (failure) {
        log.add("error", `打不开上次的研究：${failureText(failure)}`);
        return;
      }
      if (shown.value !== null || running.value) return;
      batch(() => {
        shown.value = run;
        if (query.value === "") query.value = run.keyword;
        if (wordPack.value === null) wordPack.value = run.wordPack;
        statusText.value = historyStatus(run);
      });
      settings.update({ country: run.country });
    },
  };
}

export type RunStore = ReturnType<typeof createRunStore>;
