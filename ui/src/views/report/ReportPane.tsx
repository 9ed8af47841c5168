// Where the report goes on the paper: the report once its model is in, a
// failure with a way to ask again, nothing while the first model loads.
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
  if (state.status === "none" || state.model === null) return null;
  return <ReportView session={state.session} model={state.model} dim={dim} onOpenVideo={onOpenVideo} />;
}
