// A stand-in for the hosted model gateway on loopback, for the live browser
// test: it answers chat completions with fixed answers of the shape each
// prompt asks for (word pack, comment digest, brief, follow-up), told apart
// by the prompts' own marker words, and counts what it was asked. Setting
// `holdWordPack` (ms) holds the next word-pack answer back that long.
import { createServer } from "node:http";

const keywordMarker = "中文词：";

function keywordOf(user) {
  const at = user.indexOf(keywordMarker);
  if (at < 0) return "空气炸锅";
  return user.slice(at + keywordMarker.length).split("\n")[0].trim() || "空气炸锅";
}

const obstacle = (theme, quote, kind = "buy") => ({ theme, videoHits: 3, videoTotal: 8, commentCount: 12, quote, kind });

function answerFor(system, user) {
  if (system.includes("搜词助手") || system.includes("词包")) {
    const keyword = keywordOf(user);
    return { terms: [{ term: keyword, lang: "zh" }, { term: "air fryer", lang: "en" }, { term: "penggoreng udara", lang: "ms" }] };
  }
  if (system.includes("评论压缩")) {
    return {
      captionLanguage: "mixed",
      hook: "开箱直接报价",
      commentThemes: [{ theme: "问能不能货到付款", count: 4, quote: "Boleh COD tak?" }],
      obstacles: ["问能不能货到付款"],
    };
  }
  if (system.includes("Zindra 研究员") || system.includes("写中文 brief")) {
    return {
      verdict: "先拍货到付款和东马运费。",
      heatHeadline: "样本里 6/8 条过 10 万播",
      heat: "网关答复的热度。",
      whyHitHeadline: "标题直接报价",
      whyHitPoints: ["标题直接报价", "口播混用三种语言"],
      whyHit: "标题直接报价。",
      obstacles: [obstacle("问能不能货到付款", "Boleh COD tak?")],
      angles: [
        { title: "货到付款讲清楚", do: "开头十秒说明 COD", evidence: "出现在 3/8 条", quote: "Boleh COD tak?" },
        { title: "东马运费", do: "报沙巴运费", evidence: "出现在 2/8 条", quote: "Sabah berapa?" },
        { title: "电费实测", do: "拍电表", evidence: "出现在 2/8 条", quote: "Jimat letrik ke?" },
      ],
    };
  }
  return "只看已有评论：大家最关心货到付款。";
}

export async function startFakeOpenRouter() {
  const asked = [];
  const state = { holdWordPack: 0 };
  const server = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      if (request.method !== "POST" || !request.url.endsWith("/chat/completions")) {
        response.writeHead(404, { "Content-Type": "application/json" }).end('{"error":{"message":"not here"}}');
        return;
      }
      const { messages = [] } = JSON.parse(body || "{}");
      const system = messages.find((m) => m.role === "system")?.content ?? "";
      const user = messages.find((m) => m.role === "user")?.content ?? "";
      asked.push({ authorization: request.headers.authorization, system, user });
      const answer = answerFor(system, user);
      const content = typeof answer === "string" ? answer : JSON.stringify(answer);
      const hold = Array.isArray(answer?.terms) ? state.holdWordPack : 0;
      if (hold > 0) state.holdWordPack = 0;
      const timer = setTimeout(() => {
        if (response.destroyed) return;
        response
          .writeHead(200, { "Content-Type": "application/json" })
          .end(JSON.stringify({ choices: [{ message: { role: "assistant", content } }] }));
      }, hold);
      response.on("close", () => clearTimeout(timer));
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    asked,
    holdWordPack(ms) {
      state.holdWordPack = ms;
    },
    close: () => {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
