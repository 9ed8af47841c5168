// Where the report goes on the paper: the report once its model is in, a
// failure with a way to ask again, and while the first model loads only a
// hidden top-level heading, so the page never goes without one.
import type { ReportStore } from "../../features/report/store";
import { ReportView } from "./ReportView";

interface Props {
  store: ReportStore;
  dim: boolean;
  onOpenVideo?: (url: string) => void;
}

export function ReportPane({ store, dim, onOpenVideo }: Props) {
  const state = store.state.value;
  if (state.status === "failed") {
    return (
      <article class="report report-failed" data-testid="report-failed">
        <h1 class="report-verdict">报告没能生成</h1>
        <p class="report-gap" role="alert">
          {state.message}
        </p>
        <button type="button" class="text-btn" onClick={() => store.retry()}>
          再试一次
        </button>
      </article>
    );
  }
  if (state.status === "none") return null;
  if (state.model === null) return <h1 class="visually-hidden">Zindra</h1>;
  return <ReportView session={state.session} model={state.model} dim={dim} onOpenVideo={onOpenVideo} />;
}
