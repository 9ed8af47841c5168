// Two runs side by side on the paper, in the report's style: the heads,
// the figures with their changes, the obstacles as paired bars (A above B,
// each against its own sample), the languages, the shared videos, and the
// verdicts and angles. It holds no state; the store gives the model.
import { pairingOffered, sharedVideosShown, type CompareState } from "../../features/compare/store";
import type { ComparisonModel } from "../../model/compare";
import {
  FiguresBlock,
  HeadsBlock,
  LanguagesBlock,
  ObstaclesBlock,
  SharedVideosBlock,
  VerdictsBlock,
} from "./CompareSections";

const kindText: Record<ComparisonModel["kind"], string> = {
  time: "同一个词，前后两场",
  market: "同一个词，两个市场",
  other: "两场不同的研究",
};

interface Props {
  state: CompareState;
  estimate: string | null;
  pairing: boolean;
  allSharedVideos: boolean;
  onClose(): void;
  onPairThemes(): void;
  onShowAllSharedVideos(): void;
}

function BackButton({ onClose }: { onClose(): void }) {
  return (
    <button type="button" class="compare-back" data-testid="compare-close" onClick={onClose}>
      ← 回到报告
    </button>
  );
}

export function ComparisonView(props: Props) {
  const { state, estimate, pairing, onClose, onPairThemes } = props;
  if (state.status === "closed") return null;
  if (state.status !== "ready") {
    return (
      <article class="report compare" data-testid="comparison" aria-busy={state.status === "loading"}>
        <header class="report-head">
          <BackButton onClose={onClose} />
          <h1 class="report-verdict">对比</h1>
          {state.status === "loading" ? (
            <p class="report-lead">正在对比两场研究…</p>
          ) : (
            <p class="report-gap" data-testid="compare-failed">{`对比没做成：${state.message}`}</p>
          )}
        </header>
      </article>
    );
  }
  const { model } = state;
  return (
    <article class="report compare" data-testid="comparison">
      <header class="report-head">
        <BackButton onClose={onClose} />
        <p class="report-kicker">
          <span>对比</span>
          <span class="report-kicker-detail">{kindText[model.kind]}</span>
        </p>
        <h1 class="report-verdict">{model.title}</h1>
        {model.notes.map((note) => (
          <p class={model.comparable ? "report-note compare-note" : "report-demo"} data-testid="compare-note">
            {note}
          </p>
        ))}
      </header>
      <HeadsBlock model={model} />
      <FiguresBlock model={model} />
      <ObstaclesBlock
        model={model}
        offered={pairingOffered(model)}
        estimate={estimate}
        pairing={pairing}
        onPairThemes={onPairThemes}
      />
      <LanguagesBlock model={model} />
      <SharedVideosBlock
        model={model}
        shown={props.allSharedVideos ? model.sharedVideos.length : sharedVideosShown}
        onShowAll={props.onShowAllSharedVideos}
      />
      <VerdictsBlock model={model} />
    </article>
  );
}
