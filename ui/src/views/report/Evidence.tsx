// What the report shows of a run's evidence: each quote marked as found in
// the sampled comments or not, the count of found quotes, how far the search
// and the comment paging reached, and what the run cost against its estimate.
import { failedFiguresAt, quoteCheckAt, quoteSource, windowVideos } from "../../features/report/evidence";
import type { ReportModel } from "../../model/engine";
import { useRowsDrawn } from "./rows-drawn";
import { VideoLink, type OpenVideo } from "./VideoLink";

const noRows: never[] = [];

export const uncheckedQuoteNote = "样本评论里没找到这句原话";

interface CheckedQuoteProps {
  model: ReportModel;
  where: string;
  text: string;
  onOpenVideo: OpenVideo;
}

// A quote no stored comment holds is the model's wording, so it is never
// drawn as a quotation: plain text with the warning beside it.
export function CheckedQuote({ model, where, text, onOpenVideo }: CheckedQuoteProps) {
  const check = quoteCheckAt(model, where, text);
  if (check && !check.found) {
    return (
      <div class="quote-unchecked" data-testid="quote-unchecked">
        <p>{text}</p>
        <small class="quote-mark">{`⚠ ${check.note ?? uncheckedQuoteNote}`}</small>
      </div>
    );
  }
  const source = quoteSource(model, check);
  return (
    <>
      <blockquote class="quote">{text}</blockquote>
      {check && (
        <small class="quote-mark found" data-testid="quote-checked">
          {"✓ 样本评论原话"}
          {source && (
            <>
              {" · "}
              <VideoLink video={source.video} onOpenVideo={onOpenVideo} class="quote-video">
                {`第 ${source.rank} 条样本`}
              </VideoLink>
            </>
          )}
        </small>
      )}
    </>
  );
}

// The figures of one item that the sample does not support, one warning
// line each, naming what the model wrote and what the sample holds.
export function FigureMarks({ model, where }: { model: ReportModel; where: string }) {
  const failed = failedFiguresAt(model, where);
  if (failed.length === 0) return null;
  return (
    <>
      {failed.map((figure) => (
        <small class="number-mark" data-testid="number-unchecked">
          {`⚠ ${figure.note ?? figure.written}`}
        </small>
      ))}
    </>
  );
}

interface CheckLineProps {
  countText: string;
  // How many of the checked did not hold, and what that says after the count.
  missing: number;
  missingText: string;
  testId: string;
}

// A check's count under the report, in the warning colour when some did not hold.
function CheckLine({ countText, missing, missingText, testId }: CheckLineProps) {
  return (
    <p class={missing > 0 ? "report-check warn" : "report-check"} data-testid={testId}>
      {missing > 0 ? `${countText}，${missing} ${missingText}` : countText}
    </p>
  );
}

export function NumberCount({ model }: { model: ReportModel }) {
  const check = model.numberCheck;
  if (!check || check.total === 0) return null;
  return <CheckLine countText={check.countText} missing={check.total - check.ok} missingText="个对不上" testId="number-count" />;
}

export function QuoteCount({ model }: { model: ReportModel }) {
  const check = model.quoteCheck;
  if (!check || check.total === 0) return null;
  return <CheckLine countText={check.countText} missing={check.total - check.found} missingText="句没找到原话" testId="quote-count" />;
}

export function CoverageBlock({ model }: { model: ReportModel }) {
  const coverage = model.coverage;
  const videoRows = useRowsDrawn(coverage?.videos ?? noRows);
  if (!coverage) return null;
  return (
    <section class="report-block coverage" data-testid="coverage">
      <h2>数据覆盖</h2>
      <p class="report-lead">{coverage.summary}</p>
      {coverage.terms.length > 0 && (
        <table class="figure-table coverage-table">
          <caption>搜索词</caption>
          <thead>
            <tr>
              <th scope="col">词</th>
              <th scope="col">结果</th>
              <th scope="col">近 30 天</th>
              <th scope="col">近 7 天</th>
            </tr>
          </thead>
          <tbody>
            {coverage.terms.map((term) => (
              <tr class={term.outcome === "found" ? undefined : "muted"}>
                <th scope="row">{term.term}</th>
                <td>{term.outcomeLabel}</td>
                <td>{windowVideos(term.windows, 30)}</td>
                <td>{windowVideos(term.windows, 7)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {coverage.videos.length > 0 && (
        <table class="figure-table coverage-table">
          <caption>评论</caption>
          <thead>
            <tr>
              <th scope="col">视频</th>
              <th scope="col">标明</th>
              <th scope="col">拉到</th>
              <th scope="col">页</th>
              <th scope="col">停在</th>
            </tr>
          </thead>
          <tbody>
            {videoRows.map((row) => (
              <tr class={row.stopReason === "error" || row.stopReason === "stopped" ? "warn" : undefined}>
                <th scope="row">{row.title}</th>
                <td>{row.commentCount}</td>
                <td>{row.commentsPulled}</td>
                <td>{row.pages}</td>
                <td>{row.stopLabel}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {coverage.pendingVideos.length > 0 && (
        <p class="report-note">{`还有 ${coverage.pendingVideos.length} 条视频没来得及拉评论`}</p>
      )}
    </section>
  );
}

// The cost beside the estimate made before the run, so a seller learns what
// the next run of this size will cost.
export function CostBlock({ model }: { model: ReportModel }) {
  const cost = model.cost;
  if (!cost) return null;
  return (
    <dl class="report-cost" data-testid="cost">
      <div>
        <dt>本次花费</dt>
        <dd>{cost.summary}</dd>
      </div>
      {cost.estimateSummary !== undefined && (
        <div>
          <dt>开跑前预估</dt>
          <dd>{cost.estimateSummary}</dd>
        </div>
      )}
    </dl>
  );
}
