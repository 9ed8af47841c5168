// The report: one article showing a run through its report model, answer
// first. It holds no state; the model comes with the run on show.
import { memo } from "preact/compat";
import type { ReportModel } from "../../model/engine";
import { FollowUpThread } from "./FollowUpThread";
import { usePaintedWith } from "./rows-drawn";
import { CostBlock, CoverageBlock, NumberCount, QuoteCount } from "./Evidence";
import { AnglesBlock, HeatBlock, ObstaclesBlock, RanksBlock, WhyBlock } from "./ReportSections";

export const demoNotice = "演示数据，不是 TikTok 真结果。模型（含本机 CLI）只是在读内置假评论。要真数据请在设置里接 TikHub。";

export interface ReportViewProps {
  model: ReportModel;
  // A new run is under way: this is the previous report, drawn dimmed.
  dim: boolean;
  // Counts the follow-up answers shown; each new one is brought into sight.
  answersShown?: number;
  onOpenVideo?: (url: string) => void;
}

function kickerDetail(model: ReportModel): string {
  let text = `近 7/28 天 · ${model.stats.videoCount} 条样本`;
  if (model.incomplete) text += " · 不完整";
  if (model.demo) text += " · 演示";
  return text;
}

function ReportHead({ model }: { model: ReportModel }) {
  return (
    <header class="report-head">
      <p class="report-kicker">
        <span class="report-kicker-word two-lines" title={model.keyword}>{`${model.keyword} · ${model.countryLabel}`}</span>
        <span class="report-kicker-detail">{kickerDetail(model)}</span>
      </p>
      {model.demo && <p class="report-demo">{demoNotice}</p>}
      <h1 class="report-verdict">{model.verdict}</h1>
      {model.incomplete && model.gaps.length > 0 && <p class="report-gap">{`缺口：${model.gaps.join("；")}`}</p>}
      <QuoteCount model={model} />
      <NumberCount model={model} />
    </header>
  );
}

// Memoised: the window redraws several times a second while a run is under
// way, and the report it shows meanwhile does not change.
export const ReportView = memo(function ReportView({ model, dim, answersShown = 0, onOpenVideo }: ReportViewProps) {
  // The window's first report (the newest run, at start-up) puts its first
  // screen, the verdict and the angles, on show in the first frame and the
  // blocks below once that frame is painted: the first layout of the whole
  // report is most of what the start-up spends on it. Later reports come
  // whole.
  const belowDrawn = usePaintedWith("first report");
  return (
    <article class={dim ? "report dim" : "report"} data-testid="report">
      <ReportHead model={model} />
      <AnglesBlock model={model} onOpenVideo={onOpenVideo} />
      {belowDrawn && (
        <>
          <HeatBlock model={model} />
          <ObstaclesBlock model={model} onOpenVideo={onOpenVideo} />
          <WhyBlock model={model} />
          <RanksBlock model={model} onOpenVideo={onOpenVideo} />
          <p class="report-foot">{model.sortRule}</p>
          <CoverageBlock model={model} />
          <CostBlock model={model} />
          <FollowUpThread messages={model.messages} answersShown={answersShown} />
        </>
      )}
    </article>
  );
});
