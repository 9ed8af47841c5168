// What a session's labels say about it: its market and whether it was made
// from the built-in demo data.
import type { Country, ResearchSession } from "../../model/records";

export function countryLabelOf(country: Country | string): string {
  return country === "MY" ? "马来西亚" : "新加坡";
}

const demoVideoId = /^(my|sg)\d+$/i;

// Sessions from earlier versions carry no data mode; their demo videos are
// told apart by the demo source's ids.
export function isDemoSession(session: ResearchSession): boolean {
  if (session.dataMode === "live") return false;
  if (session.dataMode === "demo" || session.sourceId === "mock") return true;
  const videos = Array.isArray(session.videos) ? session.videos : [];
  return videos.length > 0 && videos.every((video) => typeof video?.id === "string" && demoVideoId.test(video.id));
}
