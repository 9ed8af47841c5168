// The comparison from the native answer's arrival to its paint, in headless
// chromium against `zindra serve`: two demo runs (MY and SG), and the same
// two grown to 200 videos × 500 comments each, every video in both samples.
// Usage (from the repository root):
//   ZINDRA_BIN=build/release/zindra node bench/compare_paint.mjs [runs]
import { execFileSync } from "node:child_process";
import { withServeSession } from "../tests/e2e/support.mjs";
import { pageBundle } from "./page_bundle.mjs";

const runs = Number(process.argv[2] ?? 7);
const script = await pageBundle("compare_paint_entry.tsx");

const research = (market) =>
  JSON.parse(
    execFileSync(process.env.ZINDRA_BIN, ["research", "空气炸锅", "--market", market, "--json"], {
      stdio: ["ignore", "pipe", "ignore"],
    }).toString(),
  );

// A demo session grown to `videoCount` videos of `commentsPerVideo` comments,
// the videos named v1… in both markets so that every one is shared.
function grown(base, id, videoCount, commentsPerVideo, playFactor) {
  const videos = [];
  const commentsByVideo = {};
  const digests = [];
  for (let v = 0; v < videoCount; v += 1) {
    const model = base.videos[v % base.videos.length];
    const videoId = `v${v + 1}`;
    videos.push({ ...model, id: videoId, title: `${model.title} #${v + 1}`, playCount: Math.round((model.playCount + v * 37) * playFactor) });
    const pool = base.commentsByVideo[model.id] ?? [];
    commentsByVideo[videoId] = Array.from({ length: commentsPerVideo }, (_, c) => ({
      ...pool[c % pool.length],
      id: `${videoId}_c${c}`,
      videoId,
      text: `${pool[c % pool.length].text} (${c})`,
    }));
    const digest = base.digests.find((d) => d.videoId === model.id) ?? base.digests[0];
    digests.push({ ...digest, videoId });
  }
  return { ...base, id, videos, commentsByVideo, digests, quoteCheck: movedCheck(base) };
}

// The run's stored quote check, pointed at the grown session's copies of
// the comments it named (video n of the base is video v{n+1}, comment k of
// a video keeps its place), as a recorded run of that size would carry it.
function movedCheck(base) {
  if (!base.quoteCheck) return undefined;
  const quotes = base.quoteCheck.quotes.map((check) => {
    if (!check.found) return check;
    const videoId = `v${base.videos.findIndex((video) => video.id === check.videoId) + 1}`;
    const place = (base.commentsByVideo[check.videoId] ?? []).findIndex((comment) => comment.id === check.commentId);
    return { ...check, videoId, commentId: `${videoId}_c${place}` };
  });
  return { ...base.quoteCheck, quotes };
}

const my = research("MY");
const sg = research("SG");
const now = Date.now();
const archive = [
  { savedAt: now, session: grown(sg, "research_bench_sg", 200, 500, 1.3) },
  { savedAt: now - 1, session: grown(my, "research_bench_my", 200, 500, 1) },
  { savedAt: now - 2, session: { ...sg, id: "research_demo_sg" } },
  { savedAt: now - 3, session: { ...my, id: "research_demo_my" } },
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

await withServeSession(async ({ url, browser }) => {
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById("root")?.childElementCount > 0);
  const saved = await page.evaluate(async (contents) => {
    const response = await fetch("/api/cmd/save_archive", {
      method: "POST",
      body: JSON.stringify({ contents }),
      headers: { "Content-Type": "application/json" },
      credentials: "same-origin",
    });
    return (await response.json()).ok;
  }, JSON.stringify(archive));
  if (!saved) throw new Error("the sessions could not be stored");
  await page.evaluate(script);
  for (const [name, a, b] of [
    ["two demo runs (MY, SG)", "research_demo_my", "research_demo_sg"],
    ["200 videos × 500 comments each, 200 shared videos", "research_bench_my", "research_bench_sg"],
  ]) {
    const results = [];
    for (let run = 0; run < runs; run += 1) results.push(await page.evaluate(({ a, b }) => window.compareBench(a, b), { a, b }));
    const last = results[results.length - 1];
    console.log(
      `${name}: answer to painted median ${median(results.map((r) => r.paintMs)).toFixed(1)} ms ` +
        `(of which the elements made ${median(results.map((r) => r.drawMs)).toFixed(1)} ms) ` +
        `(compare_runs round trip ${median(results.map((r) => r.answerMs)).toFixed(1)} ms; ` +
        `${last.pairs} obstacle rows, ${last.shared} shared videos, ${last.nodes} elements)`,
    );
  }
});
