// The report from the session's arrival to its paint, in headless chromium
// against `zindra serve`: for the demo session and for a synthetic session of
// 200 videos × 500 comments. Usage (from the repository root):
//   ZINDRA_BIN=build/release/zindra node bench/report_paint.mjs [runs]
import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import { withServeSession } from "../tests/e2e/support.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const runs = Number(process.argv[2] ?? 7);
const esbuild = createRequire(join(root, "ui", "package.json"))("esbuild");

const bundle = await esbuild.build({
  entryPoints: [join(root, "bench", "report_paint_entry.tsx")],
  bundle: true,
  write: false,
  format: "iife",
  target: "es2020",
  jsx: "automatic",
  jsxImportSource: "preact",
  nodePaths: [join(root, "ui", "node_modules")],
  logLevel: "warning",
});
const script = bundle.outputFiles[0].text;

const demo = JSON.parse(
  execFileSync(process.env.ZINDRA_BIN, ["research", "空气炸锅", "--json"], { stdio: ["ignore", "pipe", "ignore"] }).toString(),
);

// The demo session grown to 200 videos of 500 comments each, every video,
// comment and digest a renamed copy of a demo one.
function largeSession(base, videoCount, commentsPerVideo) {
  const videos = [];
  const commentsByVideo = {};
  const digests = [];
  for (let v = 0; v < videoCount; v += 1) {
    const model = base.videos[v % base.videos.length];
    const id = `my${v + 1}`;
    videos.push({ ...model, id, title: `${model.title} #${v + 1}`, playCount: model.playCount + v * 37 });
    const pool = base.commentsByVideo[model.id] ?? [];
    commentsByVideo[id] = Array.from({ length: commentsPerVideo }, (_, c) => ({
      ...pool[c % pool.length],
      id: `${id}_c${c}`,
      videoId: id,
      text: `${pool[c % pool.length].text} (${c})`,
    }));
    const digest = base.digests.find((d) => d.videoId === model.id) ?? base.digests[0];
    digests.push({ ...digest, videoId: id });
  }
  return { ...base, id: "research_bench_large", videos, commentsByVideo, digests };
}

const sessions = [
  ["demo session (10 videos, 800 comments)", demo],
  ["200 videos × 500 comments", largeSession(demo, 200, 500)],
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

await withServeSession(async ({ url, browser }) => {
  const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById("root")?.childElementCount > 0);
  await page.evaluate(script);
  for (const [name, session] of sessions) {
    const handle = await page.evaluateHandle((text) => JSON.parse(text), JSON.stringify(session));
    const results = [];
    for (let run = 0; run < runs; run += 1) {
      // A fresh copy each time: a new session object is a new session shown.
      results.push(await page.evaluate((s) => window.reportBench({ ...s }), handle));
    }
    const calls = [...new Set(results.map((r) => r.calls))].join(",");
    console.log(
      `${name}: to painted median ${median(results.map((r) => r.paintedMs)).toFixed(1)} ms ` +
        `(model in ${median(results.map((r) => r.modelMs)).toFixed(1)} ms, of which writing the JSON ` +
        `${median(results.map((r) => r.encodeMs)).toFixed(1)} ms; drawn and painted in ${median(results.map((r) => r.drawMs)).toFixed(1)} ms), ` +
        `model calls per session shown: ${calls}, ` +
        `session JSON ${(JSON.stringify(session).length / 1e6).toFixed(1)} MB`,
    );
  }
});
