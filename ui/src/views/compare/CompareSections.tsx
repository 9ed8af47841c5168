// The comparison's blocks. Every figure, change and phrase comes worded from
// the native model; these only lay them out, A beside (or above) B.
import type { ComparedRun, ComparisonModel, FigureChange, ThemePair, ThemeSide } from "../../model/compare";
import { uncheckedQuoteNote } from "../report/Evidence";

type ModelProps = { model: ComparisonModel };
type Side = "A" | "B";

function Change({ words, direction }: Pick<FigureChange, "words" | "direction">) {
  return <span class={`chg ${direction}`}>{words}</span>;
}

function HeadCard({ side, run }: { side: Side; run: ComparedRun }) {
  let mode = run.demo ? "演示数据" : "真数据";
  if (run.incomplete) mode += " · 不完整";
  return (
    <div class="compare-head" data-testid={`compare-head-${side}`}>
      <h2 class="compare-side">
        <b>{side}</b> {run.label}
      </h2>
      <p>{`${run.keyword} · ${run.countryLabel}`}</p>
      <p>{run.dateText}</p>
      <p>{`${run.videoCount} 条样本 · 已拉 ${run.commentsPulled} 条评论`}</p>
      <p class={run.demo || run.incomplete ? "compare-mode warn" : "compare-mode"}>{mode}</p>
      {run.incomplete && run.gaps.length > 0 && <p class="report-gap">{`缺口：${run.gaps.join("；")}`}</p>}
    </div>
  );
}

export function HeadsBlock({ model }: ModelProps) {
  return (
    <section class="report-block compare-cols" aria-label="两场研究">
      <HeadCard side="A" run={model.a} />
      <HeadCard side="B" run={model.b} />
    </section>
  );
}

export function FiguresBlock({ model }: ModelProps) {
  return (
    <section class="report-block">
      <h2>热度</h2>
      <table class="figure-table compare-figures" data-testid="compare-figures">
        <thead>
          <tr>
            <th scope="col">指标</th>
            <th scope="col">{`A · ${model.a.label}`}</th>
            <th scope="col">{`B · ${model.b.label}`}</th>
            <th scope="col">变化</th>
          </tr>
        </thead>
        <tbody>
          {model.figures.map((figure) => (
            <tr data-key={figure.key}>
              <th scope="row">{figure.label}</th>
              <td>{figure.aText}</td>
              <td>{figure.bText}</td>
              <td>
                <Change words={figure.words} direction={figure.direction} />
                <small>{figure.changeText}</small>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

// One side's spread over its own sample; a side that never names the theme
// keeps its row, empty, so A stays above B.
function SideBar({ side, label, theme }: { side: Side; label: string; theme: ThemeSide | undefined }) {
  return (
    <div class={`compare-bar-row side-${side.toLowerCase()}`}>
      <span class="compare-bar-label">{`${side} · ${label}`}</span>
      <div class="bar-track" aria-hidden="true">
        <div class="bar-fill" style={{ width: `${theme?.barPercent ?? 0}%` }} />
      </div>
      <span class="compare-bar-count">{theme ? theme.spreadText : "没提到"}</span>
    </div>
  );
}

// A quote its own run's comments hold is a quotation; one they do not is the
// model's wording, drawn as plain text with the warning.
function SideQuote({ side, theme }: { side: Side; theme: ThemeSide }) {
  if (theme.quote.trim() === "") return null;
  return (
    <div class="compare-quote">
      <span class="compare-quote-side">{side}</span>
      {theme.quoteFound ? (
        <div>
          <blockquote class="quote">{theme.quote}</blockquote>
          <small class="quote-mark found">✓ 样本评论原话</small>
        </div>
      ) : (
        <div class="quote-unchecked">
          <p>{theme.quote}</p>
          <small class="quote-mark">{`⚠ ${uncheckedQuoteNote}`}</small>
        </div>
      )}
    </div>
  );
}

function PairItem({ model, pair }: ModelProps & { pair: ThemePair }) {
  const renamed = pair.a && pair.b && pair.a.theme !== pair.b.theme;
  return (
    <li class="compare-pair" data-paired-by={pair.pairedBy} data-testid="compare-pair">
      <div class="bar-head">
        <span class="compare-theme">
          {pair.theme}
          {pair.pairedBy === "model" && <small class="compare-tag">模型配对</small>}
        </span>
        <em>
          <Change words={pair.words} direction={pair.direction} />
        </em>
      </div>
      {renamed && <p class="report-note">{`A「${pair.a!.theme}」· B「${pair.b!.theme}」`}</p>}
      <SideBar side="A" label={model.a.label} theme={pair.a} />
      <SideBar side="B" label={model.b.label} theme={pair.b} />
      {pair.a && <SideQuote side="A" theme={pair.a} />}
      {pair.b && <SideQuote side="B" theme={pair.b} />}
    </li>
  );
}

interface PairingProps extends ModelProps {
  offered: boolean;
  estimate: string | null;
  pairing: boolean;
  onPairThemes(): void;
}

// The optional model step: offered only with its estimate on show.
function PairingOffer({ model, offered, estimate, pairing, onPairThemes }: PairingProps) {
  const { pairing: state } = model;
  if (state.ran) {
    return (
      <p class="report-note" data-testid="pairing-done">
        {`模型配对：配上 ${state.pairsFound} 对 · 花费 ${state.costSummary ?? "—"}`}
        {state.estimateSummary !== undefined && `（预估 ${state.estimateSummary}）`}
      </p>
    );
  }
  if (!offered) return null;
  return (
    <div class="compare-pairing" data-testid="pairing-offer">
      <p>{`两边各有只在一边的主题（A ${state.unpairedA} 条 · B ${state.unpairedB} 条），可能是同一件事换了说法。可以让模型看一次，配上的会标明。`}</p>
      <p class="report-note" data-testid="pairing-estimate">{estimate === null ? "正在估算花费…" : `预估：${estimate}`}</p>
      <button
        type="button"
        class="compare-action"
        disabled={estimate === null || pairing}
        data-testid="pairing-run"
        onClick={onPairThemes}
      >
        {pairing ? "模型在配对…" : "让模型配对"}
      </button>
    </div>
  );
}

export function ObstaclesBlock(props: PairingProps) {
  const { model } = props;
  return (
    <section class="report-block">
      <h2>评论里卡什么</h2>
      {model.obstacles.length === 0 ? (
        <p class="report-note">两边的评论里都没整理出购买障碍。</p>
      ) : (
        <ul class="bars compare-bars">
          {model.obstacles.map((pair) => (
            <PairItem model={model} pair={pair} />
          ))}
        </ul>
      )}
      <PairingOffer {...props} />
    </section>
  );
}

export function LanguagesBlock({ model }: ModelProps) {
  if (model.languages.length === 0) return null;
  return (
    <section class="report-block">
      <h2>口播</h2>
      <table class="figure-table compare-figures compact">
        <thead>
          <tr>
            <th scope="col">语言</th>
            <th scope="col">{`A · ${model.a.label}`}</th>
            <th scope="col">{`B · ${model.b.label}`}</th>
          </tr>
        </thead>
        <tbody>
          {model.languages.map((mix) => (
            <tr>
              <th scope="row">{mix.label}</th>
              <td>{`${mix.a}/${model.languageTotalA}`}</td>
              <td>{`${mix.b}/${model.languageTotalB}`}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

interface SharedVideosProps extends ModelProps {
  // How many to list; the rest wait for "全部 {n} 条".
  shown: number;
  onShowAll(): void;
}

export function SharedVideosBlock({ model, shown, onShowAll }: SharedVideosProps) {
  const { sharedVideos } = model;
  return (
    <section class="report-block">
      <h2>两边都抽到的视频</h2>
      {sharedVideos.length === 0 ? (
        <p class="report-note">两边没有抽到同一条视频。</p>
      ) : (
        <ul class="compare-videos" data-testid="compare-videos">
          {sharedVideos.slice(0, shown).map((video) => (
            <li>
              <span class="compare-video-title">{video.title}</span>
              <span class="compare-video-plays">{`${video.plays.aText} → ${video.plays.bText} 播`}</span>
              <Change words={video.plays.words} direction={video.plays.direction} />
            </li>
          ))}
        </ul>
      )}
      {sharedVideos.length > shown && (
        <button type="button" class="compare-action compare-more" data-testid="shared-videos-all" onClick={onShowAll}>
          {`全部 ${sharedVideos.length} 条`}
        </button>
      )}
    </section>
  );
}

function VerdictCard({ side, run }: { side: Side; run: ComparedRun }) {
  return (
    <div class="compare-verdict">
      <h3 class="compare-side">
        <b>{side}</b> {run.label}
      </h3>
      <p class="report-lead">{run.verdict}</p>
      {run.angles.length > 0 && (
        <ol class="compare-angles">
          {run.angles.map((angle) => (
            <li>
              <strong>{angle.title}</strong>
              {angle.do !== "" && <span>{angle.do}</span>}
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}

export function VerdictsBlock({ model }: ModelProps) {
  return (
    <section class="report-block">
      <h2>结论和拍摄角度</h2>
      <div class="compare-cols">
        <VerdictCard side="A" run={model.a} />
        <VerdictCard side="B" run={model.b} />
      </div>
    </section>
  );
}
