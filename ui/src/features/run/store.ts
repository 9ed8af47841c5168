// The run controller: starts a research (expansion, the three-second
// countdown over the word pack, the research itself) and resumes it after the
// pack was edited. What runs, its status and its stop are the activity's; the
// finished run goes on show in the shown session.
import { batch, signal, type ReadonlySignal } from "@preact/signals";
import type { Host } from "../../host/host";
import type { BrainChoice, RunView, SourceChoice } from "../../model/engine";
import type { Country, TermLanguage, WordPack } from "../../model/records";
import type { LogStore } from "../log/store";
import { isDemoDataMode } from "../settings/settings";
import type { SettingsStore } from "../settings/store";
import type { AbortHandle } from "./abort-handle";
import type { RunActivity } from "./activity";
import { runSource, sourceName } from "./brain";
import { keywordTooLong } from "./keyword";
import { toggleTerm } from "./pack";
import type { ShownSession } from "./shown-session";
import { timerWait } from "../../wait";

export interface RunDeps {
  host: Host;
  settings: SettingsStore;
  log: LogStore;
  activity: RunActivity;
  session: ShownSession;
  brainReady: ReadonlySignal<boolean>;
  brainCheckInFlight?: () => Promise<void> | null;
  openLogDrawer(): void;
  wait?: (ms: number) => Promise<void>;
}

export const countdownSeconds = 3;
export const demoKeyword = "空气炸锅";
export const connectingMessage = "正在连接数据源…";

export function createRunStore(deps: RunDeps) {
  const { host, settings, log, activity, session } = deps;
  const { statusText, running, notice } = activity;
  const { shown } = session;
  const wait = deps.wait ?? timerWait;

  const query = signal("");
  const wordPack = signal<WordPack | null>(null);
  const countdown = signal<number | null>(null);
  const packEditing = signal(false);
  // What the shown pack is expected to cost: during the countdown and the
  // editing, then during the run, narrowed once the search has found
  // `estimateVideos` videos.
  const estimate = signal<string | null>(null);
  const estimateVideos = signal<number | null>(null);

  let pausedForEdit = false;
  // Set while a start waits for the brain check, so a second Enter meanwhile
  // starts nothing.
  let waitingForBrain = false;
  // The pack, brain and source the shown estimate is for; a newer request
  // outdates the answers still on their way.
  let estimateFor: { keyword: string; country: Country; brain: BrainChoice; source: SourceChoice } | null = null;
  let estimateRequest = 0;

  const current = () => settings.settings.value;
  const demoMode = () => isDemoDataMode(current());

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
    await session.record(finished);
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
    const brain = await activity.brainFor(scripted);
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
    pausedForEdit = false;
    const kind = scripted ? "demo" : current().brainKind === "cli" ? "cli" : "openrouter";
    const stopCountdownAndShowLog = () => {
      countdown.value = null;
      deps.openLogDrawer();
    };
    await activity.perform(kind, async (handle) => {
      notice({ phase: "expand", message: scripted ? "演示：正在扩词" : "正在扩词" });
      log.add(
        "info",
        scripted
          ? "开始演示研究（内置马新假样本，不是 TikTok）"
          : demoData
            ? "开始研究（演示数据，不是 TikTok）"
            : `开始研究（${sourceName(current())} 真数据）`,
      );
      const brain = await activity.brainFor(scripted);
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
    }, stopCountdownAndShowLog);
  };

  const resume = async () => {
    const pack = wordPack.value;
    if (!pack || running.value) return;
    batch(() => {
      estimate.value = null;
      estimateVideos.value = null;
    });
    await activity.perform(activity.expectedKind(), async (handle) => {
      notice({ phase: "search", message: "正在搜索" });
      await researchStep(pack, handle);
    });
  };

  return {
    query,
    wordPack,
    countdown,
    packEditing,
    estimate,
    estimateVideos,
    statusText,
    running,
    progress: activity.progress,
    runBrainKind: activity.runBrainKind,
    runBrain: activity.runBrain,
    abort: activity.abort,
    abortFromButton: activity.abortFromButton,
    start,
    resume,

    // Enter in the search field: resumes while the pack is being edited.
    submitQuery() {
      return packEditing.value ? resume() : start();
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

    // An opened run's keyword and pack in the search; `keepTyped` leaves
    // what the user has already put there.
    putInSearch(run: RunView, keepTyped: boolean) {
      batch(() => {
        if (!keepTyped || query.value === "") query.value = run.keyword;
        if (!keepTyped || wordPack.value === null) wordPack.value = run.wordPack;
      });
    },
  };
}

export type RunStore = ReturnType<typeof createRunStore>;
