// The report's measures: bar widths against their scales, and which video
// addresses become links.
import type { ReportModel } from "../../model/engine";

// A share as a whole percent, halves up; 0 when there is nothing to measure
// against.
export function barPercent(part: number, whole: number): number {
  if (!(whole > 0) || !(part > 0)) return 0;
  return Math.floor((part * 100) / whole + 0.5);
}

// The most hits any obstacle claims, at least 1. An obstacle bar is measured
// against its own total or this, whichever is larger, so a source that
// reports 12 of 10 cannot overflow the track.
export function mostObstacleHits(model: ReportModel): number {
  return model.obstacles.reduce((most, item) => Math.max(most, item.videoHits), 1);
}

export function obstacleBarPercent(videoHits: number, videoTotal: number, mostHits: number): number {
  return barPercent(videoHits, Math.max(videoTotal, mostHits, 1));
}

// The most plays of any sampled video, at least 1: the rank bars' scale.
export function mostPlays(model: ReportModel): number {
  return model.videos.reduce((most, video) => Math.max(most, video.playCount), 1);
}

// Only a secure address on TikTok's own site becomes a link; anything else a
// source sends is shown as plain text.
export function tiktokVideoLink(url: string | undefined): string | null {
  if (!url) return null;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  const plain = parsed.username === "" && parsed.password === "" && parsed.port === "";
  return parsed.protocol === "https:" && parsed.hostname === "www.tiktok.com" && plain ? parsed.href : null;
}
