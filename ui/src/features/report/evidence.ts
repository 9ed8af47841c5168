// Where a shown quote stands in the run's evidence: whether a stored comment
// holds it, and which sampled video that comment belongs to.
import type { ReportModel, ReportVideo } from "../../model/engine";
import type { QuoteCheck, WindowCoverage } from "../../model/records";

// The check of the quote shown at `where` ("angles/0", "obstacles/1"). A
// model from before quotes were checked, or a check of other words than
// those shown, has none: such a quote is drawn as it always was.
export function quoteCheckAt(model: ReportModel, where: string, text: string): QuoteCheck | null {
  const check = model.quoteCheck?.quotes.find((quote) => quote.where === where);
  return check && check.text === text ? check : null;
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

// Videos a term found in one window, or "—" when that window was not searched.
export function windowVideos(windows: WindowCoverage[], days: 30 | 7): string {
  const window = windows.find((entry) => entry.days === days);
  return window ? String(window.videos) : "—";
}
