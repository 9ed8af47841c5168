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

# Full histories: 30 runs of 10 videos with 300, and with 500, comments each.
archives="$dir/archive-300.json $dir/archive-500.json"
node bench/archive_gen.mjs "$dir/archive-300.json" 30 300
node bench/archive_gen.mjs "$dir/archive-500.json" 30 500

# The history's native side: a run recorded into a full history, the
# drawer's rows, a run opened. Under a throw-away keyring, so that the
# stored keys each record looks up are real secret-store look-ups.
# One run of 200 videos × 500 comments is only opened.
ZINDRA_BIN="$dir/zindra" node bench/large_session.mjs "$dir/large-session.json"
tests/scripts/with_keyring.sh "$dir/history_bench" $archives "$dir/large-session.json" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# Browser mode with those histories: start-up against an empty history (and
# the first start's import), then a drawer row opened and a run recorded.
ZINDRA_BIN="$dir/zindra" node bench/archive_startup.mjs 5 $archives
ZINDRA_BIN="$dir/zindra" node bench/history_page.mjs 5 $archives

# The desktop window against a bare web view: start-up (also with those
# histories) and memory.
bench/desktop_startup.sh "$dir" 5 $archives

# Size of the stripped binaries, the interface's files included.
for program in build/release/zindra build/release/zindra-desktop; do
  strip -o "$dir/stripped" "$program"
  echo "stripped $(basename "$program"): $(stat -c %s "$dir/stripped") bytes"
done
rm -f "$dir/stripped"

# A stored run's report from `open_run` to its paint in headless chromium:
# the demo session and 200 videos × 500 comments.
ZINDRA_BIN="$dir/zindra" node bench/report_paint.mjs 5

# The comparison from the native answer to its paint: two demo runs, and two
# runs of 200 videos × 500 comments.
ZINDRA_BIN="$dir/zindra" node bench/compare_paint.mjs 5
