// The large session of the report benchmarks: the demo research's session
// grown to 200 videos of 500 comments each, every video, comment and digest
// a renamed copy of a demo one. Run as a script, it writes an archive
// holding just that run, for history_bench:
//   ZINDRA_BIN=build/bench/zindra node bench/large_session.mjs OUT.json
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

// The session of a demo research of 空气炸锅, run in a throw-away home.
export function demoSession() {
  const home = mkdtempSync(join(tmpdir(), "zindra-bench-"));
  try {
    const out = execFileSync(process.env.ZINDRA_BIN, ["research", "空气炸锅", "--json"], {
      env: { ...process.env, HOME: home },
      stdio: ["ignore", "pipe", "ignore"],
    });
    return JSON.parse(out.toString());
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

export function largeSession(base, videoCount = 200, commentsPerVideo = 500) {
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

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out || !process.env.ZINDRA_BIN) {
    console.error("usage: ZINDRA_BIN=… node bench/large_session.mjs OUT.json");
    process.exit(2);
  }
  writeFileSync(out, JSON.stringify([{ savedAt: Date.now(), session: largeSession(demoSession()) }]));
}
