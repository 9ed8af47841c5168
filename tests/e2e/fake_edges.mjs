// The network edges of the setup test, on loopback: an OpenRouter-shaped
// model gateway, and a gate in front of the test MCP server that demands one
// authorisation value, as hosted MCP servers do.
import { createServer, request as forward } from "node:http";

function listen(server) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${server.address().port}`));
  });
}

function answerJson(response, status, body) {
  response.writeHead(status, { "Content-Type": "application/json" });
  response.end(JSON.stringify(body));
}

function model(id, name, prompt, completion) {
  return {
    id,
    name,
    context_length: 128000,
    architecture: { input_modalities: ["text"], output_modalities: ["text"] },
    pricing: { prompt: String(prompt), completion: String(completion) },
  };
}

export const gatewayModels = [
  model("~openai/gpt-mini-latest", "OpenAI: GPT Mini Latest", 0.00000075, 0.0000045),
  model("openai/gpt-e2e", "OpenAI: GPT E2E", 0.000001, 0.000002),
  model("anthropic/claude-e2e", "Anthropic: Claude E2E", 0.000003, 0.000015),
];

// Answers the two model lists for one key, every list request recorded, and
// chat completions with an empty JSON object: a brain that knows nothing, so
// each research step falls back to what the data alone gives.
export async function startModelGateway(key) {
  const requests = [];
  const server = createServer((incoming, response) => {
    const url = new URL(incoming.url, "http://gateway");
    if (url.pathname === "/api/v1/chat/completions") {
      incoming.resume();
      return answerJson(response, 200, { choices: [{ message: { role: "assistant", content: "{}" } }] });
    }
    if (!url.pathname.startsWith("/api/v1/models")) return answerJson(response, 404, { error: { message: "not here" } });
    requests.push({ path: url.pathname, authorization: incoming.headers.authorization ?? "" });
    if (incoming.headers.authorization !== `Bearer ${key}`) {
      return answerJson(response, 401, { error: { message: "No auth credentials found", code: 401 } });
    }
    answerJson(response, 200, { data: gatewayModels });
  });
  return { base: await listen(server), requests, close: () => server.close() };
}

export const gateRefusal = "authorization refused by the e2e gate";

// Passes requests with the expected Authorization through to `target`
// (streams included) and refuses the others with 401.
export async function startAuthGate(target, expected) {
  const upstream = new URL(target);
  const server = createServer((incoming, response) => {
    if (incoming.headers.authorization !== expected) {
      incoming.resume();
      return answerJson(response, 401, { error: gateRefusal });
    }
    const headers = { ...incoming.headers, host: upstream.host };
    const onward = forward(
      { hostname: upstream.hostname, port: upstream.port, path: incoming.url, method: incoming.method, headers },
      (answer) => {
        response.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(response);
      },
    );
    onward.on("error", () => answerJson(response, 502, { error: "upstream MCP server unreachable" }));
    incoming.pipe(onward);
  });
  return { url: `${await listen(server)}${upstream.pathname}`, close: () => server.close() };
}
