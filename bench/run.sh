#!/usr/bin/env bash
# Runs the benchmarks against a release build directory (default build/bench).
set -euo pipefail
dir=$(cd "${1:-build/bench}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$dir/engine_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
# Whole-process wall time of a terminal demo run; its floor is 34 source calls
# of 40 ms each, 1.36 s.
if command -v hyperfine >/dev/null; then
  hyperfine --warmup 1 --runs 5 "build/release/zindra research 空气炸锅 >/dev/null 2>&1"
else
  echo "hyperfine not installed (apt-get install hyperfine) — skipping the whole-run timing" >&2
fi

# The MCP round trip through our client and through the reference SDK's own
# client, one after the other against the same loopback server.
tests/scripts/with_mcp_server.sh bash -c '
  "$1/mcp_roundtrip" "$ZINDRA_TEST_MCP_URL" 300
  node bench/mcp_sdk_roundtrip.mjs "$ZINDRA_TEST_MCP_URL" 300' _ "$dir"

# A whole research on the loopback SDK server with the demo brain: wall time,
# and the CPU time zindra itself spends (what is not the server's or the
# loopback's share of the wall time).
tests/scripts/with_mcp_server.sh bash -c '
  TIMEFORMAT="research on the SDK server: wall %R s, zindra CPU %U s user + %S s system"
  for run in 1 2 3; do
    time build/release/zindra research 空气炸锅 --source custom --mcp-url "$ZINDRA_TEST_MCP_URL" >/dev/null 2>&1
  done'

# Peak memory against answers and tools that never stop (100 MB bodies and
# model answers, an endless event stream, a tool printing 300 MB), in the
# terminal and in the browser mode: the 32 MB limits keep the process near them.
"$dir/hostile_bench" build/release/zindra

# A whole live research against services as slow as real ones (300 ms per
# source answer, 3 s per model answer): one call at a time against four and
# eight in flight, wall time, peak memory and the sessions compared.
"$dir/parallel_run_bench" build/release/zindra 1 4 8

# The browser mode's page while 64 clients drip their request heads.
"$dir/serve_drippers" build/release/zindra 50

# The desktop window against a bare web view: start-up and memory.
bench/desktop_startup.sh "$dir" 5

# Size of the stripped binaries, the interface's files included.
for program in build/release/zindra build/release/zindra-desktop; do
  strip -o "$dir/stripped" "$program"
  echo "stripped $(basename "$program"): $(stat -c %s "$dir/stripped") bytes"
done
rm -f "$dir/stripped"

# The report from a session's arrival to its paint in headless chromium: the
# demo session and 200 videos × 500 comments.
ZINDRA_BIN=build/release/zindra node bench/report_paint.mjs 5

# The comparison from the native answer to its paint: two demo runs, and two
# runs of 200 videos × 500 comments.
ZINDRA_BIN=build/release/zindra node bench/compare_paint.mjs 5
