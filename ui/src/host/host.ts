// The operations the views use. Everything reaches the native side through
// the bridge; only saving and opening links differ between the desktop
// window and a plain browser.
import { makeId } from "../ids";
import type {
  BrainChoice,
  CliPresence,
  ModelCatalog,
  ProbeResult,
  ReportModel,
  SourceChoice,
} from "../model/engine";
import type { Country, ProgressEvent, ResearchSession, WordPack } from "../model/records";
import type { Bridge, SecretName } from "./bridge";
import { downloadText } from "./download";
import type { TransportKind } from "./transport";

export interface ResearchRequest {
  keyword: string;
  country: Country;
  brain: BrainChoice;
  source: SourceChoice;
}

export interface ResearchRun {
  // Names the run for `abortRun`.
  readonly runId: string;
  readonly session: Promise<ResearchSession>;
}

export interface Host {
  readonly kind: TransportKind;
  getSecret(name: SecretName): Promise<string | null>;
  // An empty value deletes the secret.
  setSecret(name: SecretName, value: string): Promise<void>;
  detectClis(): Promise<CliPresence>;
  // Where the file went, or null when the user cancelled the save dialog.
  saveMarkdown(name: string, text: string): Promise<string | null>;
  loadArchive(): Promise<string>;
  saveArchive(contents: string): Promise<void>;

  startResearch(request: ResearchRequest, onProgress: (event: ProgressEvent) => void): ResearchRun;
  abortRun(runId: string): Promise<void>;
  expandWordPack(keyword: string, country: Country, brain: BrainChoice): Promise<WordPack>;
  askFollowUp(session: ResearchSession, question: string, brain: BrainChoice): Promise<string>;
  reportModel(session: ResearchSession): Promise<ReportModel>;
  modelCatalog(apiKey?: string, currentId?: string): Promise<ModelCatalog>;
  probeSource(source: SourceChoice): Promise<ProbeResult>;

  openExternal(url: string): Promise<void>;
  uiReady(): Promise<void>;
}

export interface HostEnvironment {
  document: Document;
  open(url: string, target: string, features: string): unknown;
}

function isWebAddress(url: string): boolean {
  try {
    const { protocol } = new URL(url);
    return protocol === "https:" || protocol === "http:";
  } catch {
    return false;
  }
}

export function createHost(bridge: Bridge, env: HostEnvironment): Host {
  const desktop = bridge.kind === "desktop";
  const none = {} as Record<string, never>;

  return {
    kind: bridge.kind,
    getSecret: (key) => bridge.getSecret({ key }),
    setSecret: async (key, value) => {
      await bridge.setSecret({ key, value });
    },
    detectClis: () => bridge.detectClis(none),
    saveMarkdown: async (name, text) => {
      if (desktop) return bridge.saveMarkdown({ name, contents: text });
      downloadText(env.document, name, text, "text/markdown");
      return name;
    },
    loadArchive: () => bridge.loadArchive(none),
    saveArchive: async (contents) => {
      await bridge.saveArchive({ contents });
    },

    startResearch: (request, onProgress) => {
      const runId = makeId("run");
      // Listen before sending: the first events may arrive before the
      // command's own reply.
      const stop = bridge.onProgress((notice) => {
        if (notice.runId === runId) onProgress(notice.event);
      });
      const session = bridge.runResearch({ runId, ...request }).finally(stop);
      return { runId, session };
    },
    abortRun: async (runId) => {
      await bridge.abortRun({ runId });
    },
    expandWordPack: (keyword, country, brain) => bridge.expandWordPack({ keyword, country, brain }),
    askFollowUp: (session, question, brain) => bridge.askFollowUp({ session, question, brain }),
    reportModel: (session) => bridge.reportModel({ session }),
    modelCatalog: (apiKey, currentId) => bridge.modelCatalog({ apiKey, currentId }),
    probeSource: (source) => bridge.probeSource({ source }),

    openExternal: async (url) => {
      if (desktop) {
        await bridge.openExternal({ url });
      } else if (isWebAddress(url)) {
        env.open(url, "_blank", "noopener,noreferrer");
      }
    },
    uiReady: async () => {
      await bridge.uiReady(none);
    },
  };
}
