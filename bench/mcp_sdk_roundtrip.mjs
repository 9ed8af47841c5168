// Round-trip time of the reference MCP SDK's own client against an MCP server:
// one handshake, then N sequential tools/call of fetch_video_comments (one
// page of 30 comments). The figure is the yardstick for the native client's
// calls against the same loopback server.
//
//   tests/scripts/with_mcp_server.sh sh -c 'node bench/mcp_sdk_roundtrip.mjs "$ZINDRA_TEST_MCP_URL" 200'
//   tests/scripts/with_mcp_server.sh --json sh -c 'node bench/mcp_sdk_roundtrip.mjs "$ZINDRA_TEST_MCP_URL" 200'
//
// Arguments: URL (default $ZINDRA_TEST_MCP_URL) and N (default 200). The SDK
// comes from tests/mcp_server/node_modules, installed by with_mcp_server.sh
// (or `npm ci` in tests/mcp_server). Ten warm-up calls are not counted.

const sdkRoot = new URL('../tests/mcp_server/node_modules/@modelcontextprotocol/sdk/dist/esm/', import.meta.url);
const { Client } = await import(new URL('client/index.js', sdkRoot).href);
const { StreamableHTTPClientTransport } = await import(new URL('client/streamableHttp.js', sdkRoot).href);

const WARM_UP_CALLS = 10;
// The fixture server's most-played Malaysian video; it has 45 comments.
const VIDEO_ID = '7391028475610293847';

function fail(message) {
  process.stderr.write(`mcp_sdk_roundtrip: ${message}\n`);
  process.exit(1);
}

const url = process.argv[2] ?? process.env.ZINDRA_TEST_MCP_URL;
const calls = Number(process.argv[3] ?? 200);
if (!url) fail('usage: node bench/mcp_sdk_roundtrip.mjs URL [N]');
if (!Number.isInteger(calls) || calls <= 0) fail('N must be a positive whole number');

const client = new Client({ name: 'zindra-bench', version: '0.1.0' });
await client.connect(new StreamableHTTPClientTransport(new URL(url)));

async function callOnce() {
  const result = await client.callTool({
    name: 'fetch_video_comments',
    arguments: { aweme_id: VIDEO_ID, cursor: 0, count: 30 },
  });
  // A tool error would time the wrong path: stop rather than report it.
  if (result.isError) fail(`tool error: ${result.content?.[0]?.text ?? ''}`);
  const comments = JSON.parse(result.content[0].text).data?.comments;
  if (!Array.isArray(comments) || comments.length !== 30) fail('unexpected fetch_video_comments answer');
}

for (let i = 0; i < WARM_UP_CALLS; i += 1) await callOnce();

const durations = [];
const started = performance.now();
for (let i = 0; i < calls; i += 1) {
  const before = performance.now();
  await callOnce();
  durations.push(performance.now() - before);
}
const totalMs = performance.now() - started;
await client.close();

durations.sort((a, b) => a - b);
const at = (q) => durations[Math.min(durations.length - 1, Math.floor(q * durations.length))];
console.log(`mcp_sdk_roundtrip: ${calls} sequential tools/call of fetch_video_comments against ${url}`);
console.log(`total ${totalMs.toFixed(1)} ms, mean ${(totalMs / calls).toFixed(3)} ms/call, `
  + `median ${at(0.5).toFixed(3)} ms, p95 ${at(0.95).toFixed(3)} ms`);
