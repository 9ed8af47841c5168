// Where a shown quote stands in the run's evidence: whether a stored comment
// holds it, and which sampled video that comment belongs to.
import type { ReportModel, ReportVideo } from "../../model/engine";
import type { NumberCheck, QuoteCheck, WindowCoverage } from "../../model/records";

// The check of the quote shown at `where` ("angles/0", "obstacles/1"). A
// model from before quotes were checked, or a check of other words than
// those shown, has none: such a quote is drawn as it always was.
export function quoteCheckAt(model: ReportModel, where: string, text: string): QuoteCheck | null {
  const check = model.quoteCheck?.quotes.find((quote) => quote.where === where);
  return check && check.text === text ? check : null;
}

// The figures of the item at `where` ("angles/0", "obstacles/1") that the
// sample does not support, in the order the model wrote them.
export function failedFiguresAt(model: ReportModel, where: string): NumberCheck[] {
  return model.numberCheck?.figures.filter((figure) => figure.where === where && !figure.ok) ?? [];
}

export interface QuoteSource {
  rank: number; // the video's place in the sample, from 1
  video: ReportVideo;
}

// The sampled video whose comment holds a found quote; null when the quote
// was not found or its video is not among those the report lists.
export function quoteSource(model: ReportModel, check: QuoteCheck | null): QuoteSource | null {
  if (!check?.found || !check.videoId) return null;
  const index = model.videos.findIndex((video) => video.id === check.videoId);
  return index < 0 ? null : { rank: index + 1, video: model.videos[index]! };
}

// "该拍这三条" for three angles, fewer read as they are.
export function anglesHeading(count: number): string {
  if (count === 1) return "该拍这一条";
  if (count === 2) return "该拍这两条";
  return "该拍这三条";
}

// Videos a term found in one window, or "—" when that window was not searched.
export function windowVideos(windows: WindowCoverage[], days: 30 | 7): string {
  const window = windows.find((entry) => entry.days === days);
  return window ? String(window.videos) : "—";
}
