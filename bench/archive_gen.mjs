// Writes a full history for the start-up benchmark: 30 runs, each of 10
// videos with 500 comments of long mixed-language text, plus digests, a
// brief and a few follow-ups, in the archive's own format (a compact JSON
// array, newest first). Deterministic for a given seed.
//
//   node bench/archive_gen.mjs OUT.json [RUNS=30] [COMMENTS=500]
import { writeFileSync } from "node:fs";

const [out, runsArg = "30", commentsArg = "500"] = process.argv.slice(2);
if (!out) {
  console.error("usage: node bench/archive_gen.mjs OUT.json [RUNS] [COMMENTS]");
  process.exit(2);
}
const runCount = Number(runsArg);
const commentsPerVideo = Number(commentsArg);

let seed = 20261216;
function random() {
  // xorshift32: the same archive on every machine.
  seed ^= seed << 13;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  return (seed >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const int = (max) => Math.floor(random() * max);

const phrases = [
  "Boleh COD tak? Saya duduk Sabah, postage berapa ringgit ya",
  "这个空气炸锅用了三个月，电费真的没怎么涨，就是清洗内胆有点麻烦",
  "Shopee cheaper sia, why TikTok Shop price higher one? Got voucher or not",
  "Authentic ke? Takut fake, last time beli dapat barang rosak",
  "买之前看了好多视频，最后还是因为你讲得最清楚才下单的，谢谢老板",
  "Size 5.5L cukup untuk family 4 orang tak? Nak masak ayam sekali gus",
  "Warranty berapa lama? Kalau rosak kena hantar balik ke KL ke",
  "请问240V可以直接用吗，不用转换插头吧？新加坡这边插座不一样",
  "My mum bought this and now she air-fries everything, even the bread lol",
  "评论区好多人问运费，老板能不能出一条视频讲清楚东马和西马的差别",
];
const keywords = ["空气炸锅", "便携榨汁机", "防晒霜", "风扇", "保温杯", "电饭锅", "瑜伽垫", "蓝牙耳机", "行李箱", "收纳盒"];

function comment(videoId, index) {
  const parts = Array.from({ length: 2 + int(3) }, () => pick(phrases));
  return {
    id: `${videoId}_c${index}`,
    videoId,
    text: parts.join("，"),
    likeCount: int(2000),
    isPinned: index === 0,
    authorLiked: random() < 0.05,
  };
}

function video(run, index, country) {
  const id = String(7390000000000000000n + BigInt(run * 100 + index));
  return {
    id,
    title: `${pick(keywords)} 开箱实测 ${pick(phrases)}`,
    caption: `${pick(phrases)} #tiktokshop${country.toLowerCase()} #fyp`,
    author: `seller${int(10000)}.${country.toLowerCase()}`,
    authorId: String(6900000000000 + int(1e9)),
    playCount: 50000 + int(500000),
    likeCount: 1000 + int(30000),
    commentCount: 100 + int(2000),
    shareCount: int(2000),
    createTime: 1765000000 + int(2592000),
    url: `https://www.tiktok.com/@seller/video/${id}`,
    matchedKeyword: pick(keywords),
  };
}

function session(run) {
  const country = run % 2 === 0 ? "MY" : "SG";
  const keyword = `${keywords[run % keywords.length]}${run}`;
  const videos = Array.from({ length: 10 }, (_, i) => video(run, i, country));
  const commentsByVideo = Object.fromEntries(
    videos.map((v) => [v.id, Array.from({ length: commentsPerVideo }, (_, i) => comment(v.id, i))]),
  );
  const digests = videos.map((v) => ({
    videoId: v.id,
    captionLanguage: "mixed",
    hook: pick(phrases),
    commentThemes: Array.from({ length: 5 }, () => ({ theme: pick(keywords), count: int(80), quote: pick(phrases) })),
    obstacles: [pick(phrases), pick(phrases)],
  }));
  const obstacles = Array.from({ length: 5 }, () => ({
    theme: pick(keywords),
    videoHits: int(10),
    videoTotal: 10,
    commentCount: int(300),
    quote: pick(phrases),
    kind: "buy",
  }));
  const angleItems = Array.from({ length: 3 }, () => ({ title: pick(keywords), do: pick(phrases), evidence: "出现在 6/10 条", quote: pick(phrases) }));
  const markdown = [`# Zindra brief：${keyword} · ${country === "MY" ? "马来西亚" : "新加坡"}`, ...Array.from({ length: 60 }, () => pick(phrases))].join("\n\n");
  return {
    id: `research_bench_${run}`,
    country,
    keyword,
    wordPack: {
      input: keyword,
      country,
      terms: [
        { term: keyword, lang: "zh", kept: true },
        { term: "air fryer", lang: "en", kept: true },
        { term: "penggoreng udara", lang: "ms", kept: country === "MY" },
      ],
    },
    videos,
    commentsByVideo,
    digests,
    brief: {
      incomplete: false,
      gaps: [],
      heat: pick(phrases),
      whyHit: pick(phrases),
      commentCross: pick(phrases),
      angles: pick(phrases),
      markdown,
      sortRule: "近 7/28 天相关视频中，按播放/点赞等互动字段从高到低取前 10 条。",
      verdict: `先拍${pick(keywords)}。`,
      heatHeadline: "样本里 7/10 条过 10 万播",
      whyHitHeadline: pick(phrases),
      whyHitPoints: [pick(phrases), pick(phrases), pick(phrases)],
      obstacles,
      angleItems,
    },
    messages: [
      { role: "user", content: "大家最抱怨什么？" },
      { role: "assistant", content: Array.from({ length: 8 }, () => pick(phrases)).join("。") },
    ],
    dataMode: "live",
    sourceId: "mcp:custom",
  };
}

const now = Date.now();
const runs = Array.from({ length: runCount }, (_, run) => ({ savedAt: now - run * 3600_000, session: session(run) }));
const text = JSON.stringify(runs);
writeFileSync(out, text);
console.log(`${out}: ${runCount} runs, ${(Buffer.byteLength(text) / 1048576).toFixed(1)} MiB`);
