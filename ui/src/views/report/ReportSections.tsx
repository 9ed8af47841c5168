// The report's blocks, each left out when it has nothing to show.
import { formatCount, formatRate } from "../../features/report/number-text";
import { barPercent, mostObstacleHits, mostPlays, obstacleBarPercent } from "../../features/report/layout";
import type { ReportModel, ReportVideo } from "../../model/engine";
import { anglesHeading } from "../../features/report/evidence";
import { CheckedQuote, FigureMarks } from "./Evidence";
import { useRowsDrawn } from "./rows-drawn";
import { VideoLink, type OpenVideo } from "./VideoLink";

type ModelProps = { model: ReportModel };
type LinkedProps = ModelProps & { onOpenVideo: OpenVideo };

function BarTrack({ percent, faint }: { percent: number; faint?: boolean }) {
  return (
    <div class={faint ? "bar-track faint" : "bar-track"} aria-hidden="true">
      <div class="bar-fill" style={{ width: `${percent}%` }} />
    </div>
  );
}

export function AnglesBlock({ model, onOpenVideo }: LinkedProps) {
  if (model.angles.length === 0) return null;
  return (
    <section class="report-block lead">
      <h2>{anglesHeading(model.angles.length)}</h2>
      <ol class="shoot">
        {model.angles.map((angle, index) => (
          <li>
            <b class="shoot-no">{index + 1}</b>
            <div class="shoot-body">
              <h3>{angle.title}</h3>
              {angle.do !== "" && <p>{angle.do}</p>}
              {angle.quote !== "" && (
                <CheckedQuote model={model} where={`angles/${index}`} text={angle.quote} onOpenVideo={onOpenVideo} />
              )}
              {angle.evidence !== "" && <small>{angle.evidence}</small>}
              <FigureMarks model={model} where={`angles/${index}`} />
            </div>
          </li>
        ))}
      </ol>
    </section>
  );
}

export function HeatBlock({ model }: ModelProps) {
  const { stats, efficiency } = model;
  const figures: [string, number][] = [
    ["播放", stats.plays],
    ["点赞", stats.likes],
    ["视频评", stats.commentsListed],
    ["已拉评论", stats.commentsPulled],
  ];
  return (
    <section class="report-block">
      <h2>热度</h2>
      <p class="report-lead">{model.heatHeadline}</p>
      <dl class="report-stats">
        {figures.map(([label, value]) => (
          <div>
            <dt>{label}</dt>
            <dd>{formatCount(value)}</dd>
          </div>
        ))}
      </dl>
      {efficiency && (
        <p class="report-callout">
          {`互动效率最高是「${efficiency.title}」· 赞播比 ${formatRate(efficiency.likeRate)} · ${formatCount(efficiency.playCount)} 播`}
        </p>
      )}
      {model.heatNote !== "" && <p class="report-note">{model.heatNote}</p>}
    </section>
  );
}

export function ObstaclesBlock({ model, onOpenVideo }: LinkedProps) {
  if (model.obstacles.length === 0) return null;
  const mostHits = mostObstacleHits(model);
  const wants = model.contentWants.map((want) => `${want.theme}（${want.videoHits}/${want.videoTotal}）`);
  return (
    <section class="report-block">
      <h2>评论里卡什么</h2>
      <ul class="bars">
        {model.obstacles.map((item, index) => (
          <li>
            <div class="bar-head">
              <span>{item.theme}</span>
              <em>
                {`${item.videoHits}/${item.videoTotal} 条`}
                {item.commentCount !== 0 && ` · 约 ${item.commentCount} 评`}
              </em>
            </div>
            <BarTrack percent={obstacleBarPercent(item.videoHits, item.videoTotal, mostHits)} />
            <FigureMarks model={model} where={`obstacles/${index}`} />
            {item.quote !== "" && (
              <CheckedQuote model={model} where={`obstacles/${index}`} text={item.quote} onOpenVideo={onOpenVideo} />
            )}
          </li>
        ))}
      </ul>
      {wants.length > 0 && <p class="report-note">{`还想看下一支：${wants.join("、")}`}</p>}
      {model.contentWants.map((_, index) => (
        <FigureMarks model={model} where={`contentWants/${index}`} />
      ))}
    </section>
  );
}

export function WhyBlock({ model }: ModelProps) {
  const { whyHitHeadline, whyHitPoints, languages } = model;
  if (whyHitHeadline === "" && whyHitPoints.length === 0 && languages.length === 0) return null;
  return (
    <section class="report-block">
      <h2>为什么像会火</h2>
      {whyHitHeadline !== "" && <p class="report-lead">{whyHitHeadline}</p>}
      {whyHitPoints.length > 0 && (
        <ul class="hits">
          {whyHitPoints.map((point) => (
            <li>{point}</li>
          ))}
        </ul>
      )}
      {languages.length > 0 && (
        <p class="report-langs">{`口播 ${languages.map((language) => `${language.label} ${language.count}`).join(" · ")}`}</p>
      )}
    </section>
  );
}

function rankDetails(video: ReportVideo): string {
  let text = `${formatCount(video.likeCount)} 赞`;
  if (video.likeRate > 0) text += ` · 赞播 ${formatRate(video.likeRate)}`;
  if (video.commentCount !== 0) text += ` · ${formatCount(video.commentCount)} 评`;
  return text;
}

export function RanksBlock({ model, onOpenVideo }: LinkedProps) {
  const videos = useRowsDrawn(model.videos);
  if (videos.length === 0) return null;
  const scale = mostPlays(model);
  return (
    <section class="report-block">
      <h2>样本分层</h2>
      <ol class="ranks">
        {videos.map((video, index) => (
          <li>
            <em class="rank-no">{index + 1}</em>
            <div class="rank-body">
              <div class="bar-head">
                <VideoLink video={video} onOpenVideo={onOpenVideo} class="rank-title">
                  {video.title}
                </VideoLink>
                <strong>{formatCount(video.playCount)}</strong>
              </div>
              <BarTrack percent={barPercent(video.playCount, scale)} faint />
              <small>{rankDetails(video)}</small>
            </div>
          </li>
        ))}
      </ol>
    </section>
  );
}
