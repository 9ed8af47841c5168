// A TikTok-shaped MCP server on loopback, built on the reference MCP SDK, for
// the tests and benchmarks of the live data source. It speaks Streamable HTTP
// with one stateful session per "initialize", as hosted MCP servers do.
//
//   node server.mjs [--port N] [--json] [--delay-ms N]
//
//   --port N      port to listen on (default 0: any free port); env ZINDRA_TEST_MCP_PORT
//   --json        answer requests with plain JSON bodies instead of event
//                 streams; env ZINDRA_TEST_MCP_JSON=1
//   --delay-ms N  hold every tools/call answer back N ms (for cancellation
//                 tests); env ZINDRA_TEST_MCP_DELAY_MS
//
// Once listening it prints exactly one line, MCP_URL=http://127.0.0.1:PORT/mcp,
// on stdout; diagnostics go to stderr. SIGTERM and SIGINT end it cleanly.

import { randomUUID } from 'node:crypto';
import { createServer } from 'node:http';
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { isInitializeRequest } from '@modelcontextprotocol/sdk/types.js';
import * as z from 'zod';
import { commentsOf, findComment, findVideo, keywordMatches, repliesOf, videos } from './data.mjs';

const ENDPOINT_PATH = '/mcp';
const MAX_SEARCH_COUNT = 20;
const MAX_COMMENT_COUNT = 50;
const MAX_BODY_BYTES = 4 * 1024 * 1024;

function readOptions(argv, env) {
  const options = {
    port: Number(env.ZINDRA_TEST_MCP_PORT ?? 0),
    json: env.ZINDRA_TEST_MCP_JSON === '1',
    delayMs: Number(env.ZINDRA_TEST_MCP_DELAY_MS ?? 0),
  };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    if (arg === '--json') options.json = true;
    else if (arg === '--port') options.port = Number(argv[++i]);
    else if (arg === '--delay-ms') options.delayMs = Number(argv[++i]);
    else throw new Error(`unknown argument: ${arg}`);
  }
  if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535) {
    throw new Error('--port needs a number from 0 to 65535');
  }
  if (!Number.isFinite(options.delayMs) || options.delayMs < 0) {
    throw new Error('--delay-ms needs a number of milliseconds');
  }
  return options;
}

function textResult(payload) {
  return { content: [{ type: 'text', text: JSON.stringify(payload) }] };
}

function toolError(message) {
  return { content: [{ type: 'text', text: message }], isError: true };
}

function clampCount(count, fallback, max) {
  const n = Math.trunc(Number(count ?? 0));
  if (!Number.isFinite(n) || n <= 0) return fallback;
  return Math.min(n, max);
}

function startOf(cursor) {
  const n = Math.trunc(Number(cursor ?? 0));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

// Waits before a tool answers; gives up early when the request is cancelled
// so that a cancelled call does not keep a timer alive.
function pause(ms, signal) {
  if (ms <= 0) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    signal?.addEventListener('abort', () => { clearTimeout(timer); resolve(); }, { once: true });
  });
}

// Sort orders of the platform's search: 0 relevance, 1 most liked, 2 newest.
function sortVideos(list, sortType) {
  const likes = (v) => Number(v.item.statistics.digg_count);
  if (sortType === 1) return [...list].sort((a, b) => likes(b) - likes(a));
  if (sortType === 2) return [...list].sort((a, b) => b.item.create_time - a.item.create_time);
  return list;
}

function searchVideos({ keyword, region, count, offset, sort_type: sortType, publish_time: publishTime }) {
  const wantedRegion = String(region ?? '').trim().toUpperCase();
  const maxAgeDays = Number(publishTime ?? 0);
  const now = Math.floor(Date.now() / 1000);
  const matching = videos.filter((video) =>
    video.region === wantedRegion
    && keywordMatches(video, keyword)
    && (!(maxAgeDays > 0) || now - video.item.create_time < maxAgeDays * 86400));
  const sorted = sortVideos(matching, Number(sortType ?? 0));
  const start = startOf(offset);
  const page = sorted.slice(start, start + clampCount(count, 10, MAX_SEARCH_COUNT));
  const next = start + page.length;
  return {
    code: 200,
    data: {
      aweme_list: page.map((video) => video.item),
      cursor: next,
      has_more: next < sorted.length ? 1 : 0,
    },
  };
}

function pageOf(list, cursor, count, fallbackCount) {
  const start = startOf(cursor);
  const page = list.slice(start, start + clampCount(count, fallbackCount, MAX_COMMENT_COUNT));
  const next = start + page.length;
  return { page, next, hasMore: next < list.length ? 1 : 0, total: list.length };
}

// Numbers and ids arrive from clients as numbers or texts; coercion accepts
// both while the listed schema still says what the tool expects.
const numberArg = (description) => z.coerce.number().optional().describe(description);
const idArg = (description) => z.coerce.string().describe(description);

function buildServer(options) {
  const server = new McpServer({ name: 'zindra-test-tiktok', version: '1.0.0' });
  const delayed = (handler) => async (args, extra) => {
    await pause(options.delayMs, extra?.signal);
    return handler(args);
  };

  server.registerTool('fetch_search_video', {
    description: 'Search TikTok videos by keyword and region',
    inputSchema: {
      keyword: z.string().describe('Search keyword'),
      region: z.string().optional().describe('Country code, e.g. MY or SG'),
      count: numberArg('Number of videos, at most 20'),
      offset: numberArg('Offset for paging'),
      sort_type: numberArg('0 relevance, 1 most liked, 2 newest'),
      publish_time: numberArg('0 any time, otherwise only videos of the last N days (7, 30)'),
    },
  }, delayed((args) => textResult(searchVideos(args))));

  server.registerTool('fetch_one_video', {
    description: 'Get one video detail',
    inputSchema: { aweme_id: idArg('Video id') },
  }, delayed(({ aweme_id: awemeId }) => {
    const video = findVideo(awemeId);
    if (!video) return toolError(`aweme_id not found: ${awemeId}`);
    return textResult({ code: 200, data: { aweme_detail: video.item } });
  }));

  // Listed before the comments tool on purpose: a client must not take the
  // replies tool for the comments one.
  server.registerTool('fetch_video_comment_replies', {
    description: 'Fetch replies of one video comment',
    inputSchema: {
      comment_id: idArg('Comment id (cid)'),
      cursor: numberArg('Cursor for paging'),
    },
  }, delayed(({ comment_id: commentId, cursor }) => {
    const found = findComment(commentId);
    if (!found) return toolError(`comment_id not found: ${commentId}`);
    const { page, next, hasMore, total } = pageOf(repliesOf(found.comment), cursor, undefined, 20);
    return textResult({ code: 200, data: { comments: page, cursor: next, has_more: hasMore, total } });
  }));

  server.registerTool('fetch_video_comments', {
    description: 'Fetch video comments with cursor paging',
    inputSchema: {
      aweme_id: idArg('Video id'),
      cursor: numberArg('Cursor for paging, 0 for the first page'),
      count: numberArg('Comments per page, at most 50'),
    },
  }, delayed(({ aweme_id: awemeId, cursor, count }) => {
    const video = findVideo(awemeId);
    if (!video) return toolError(`aweme_id not found: ${awemeId}`);
    const { page, next, hasMore, total } = pageOf(commentsOf(video), cursor, count, 20);
    return textResult({ code: 200, data: { comments: page, cursor: next, has_more: hasMore, total } });
  }));

  return server;
}

function sendJsonRpcError(res, status, code, message) {
  res.writeHead(status, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify({ jsonrpc: '2.0', error: { code, message }, id: null }));
}

async function readBody(req) {
  const chunks = [];
  let size = 0;
  for await (const chunk of req) {
    size += chunk.length;
    if (size > MAX_BODY_BYTES) throw new Error('body too large');
    chunks.push(chunk);
  }
  return Buffer.concat(chunks).toString('utf8');
}

function hasInitialize(body) {
  return Array.isArray(body) ? body.some(isInitializeRequest) : isInitializeRequest(body);
}

async function main() {
  const options = readOptions(process.argv.slice(2), process.env);
  const sessions = new Map();

  async function openSession(req, res, body) {
    const transport = new StreamableHTTPServerTransport({
      sessionIdGenerator: () => randomUUID(),
      enableJsonResponse: options.json,
      onsessioninitialized: (sessionId) => { sessions.set(sessionId, transport); },
    });
    transport.onclose = () => {
      if (transport.sessionId) sessions.delete(transport.sessionId);
    };
    await buildServer(options).connect(transport);
    await transport.handleRequest(req, res, body);
  }

  async function handle(req, res) {
    const path = new URL(req.url ?? '/', 'http://127.0.0.1').pathname;
    if (path !== ENDPOINT_PATH) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not Found');
      return;
    }
    if (!['POST', 'GET', 'DELETE'].includes(req.method)) {
      res.writeHead(405, { Allow: 'GET, POST, DELETE' });
      res.end();
      return;
    }
    let body;
    if (req.method === 'POST') {
      try {
        body = JSON.parse(await readBody(req));
      } catch {
        sendJsonRpcError(res, 400, -32700, 'Parse error: Invalid JSON');
        return;
      }
    }
    const sessionId = req.headers['mcp-session-id'];
    if (sessionId) {
      const transport = sessions.get(sessionId);
      if (!transport) {
        sendJsonRpcError(res, 404, -32001, 'Session not found');
        return;
      }
      await transport.handleRequest(req, res, body);
      return;
    }
    if (req.method === 'POST' && hasInitialize(body)) {
      await openSession(req, res, body);
      return;
    }
    sendJsonRpcError(res, 400, -32000, 'Bad Request: Missing session ID');
  }

  const httpServer = createServer((req, res) => {
    handle(req, res).catch((error) => {
      process.stderr.write(`mcp test server: ${error?.stack ?? error}\n`);
      if (!res.headersSent) sendJsonRpcError(res, 500, -32603, 'Internal server error');
      else res.end();
    });
  });

  let stopping = false;
  const stop = async () => {
    if (stopping) return;
    stopping = true;
    const open = [...sessions.values()];
    sessions.clear();
    await Promise.allSettled(open.map((transport) => transport.close()));
    httpServer.close();
    httpServer.closeAllConnections();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);

  httpServer.on('error', (error) => {
    process.stderr.write(`mcp test server: ${error.message}\n`);
    process.exit(2);
  });
  httpServer.listen(options.port, '127.0.0.1', () => {
    const { port } = httpServer.address();
    process.stdout.write(`MCP_URL=http://127.0.0.1:${port}${ENDPOINT_PATH}\n`);
  });
}

main().catch((error) => {
  process.stderr.write(`mcp test server: ${error?.message ?? error}\n`);
  process.exit(2);
});
