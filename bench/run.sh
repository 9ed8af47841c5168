#!/usr/bin/env bash
# Runs the benchmarks against a release build directory (default build/bench).
set -euo pipefail
dir=${1:-build/bench}
"$dir/engine_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
# Whole-process wall time of a terminal demo run; its floor is 34 source calls
# of 40 ms each, 1.36 s.
if command -v hyperfine >/dev/null; then
  hyperfine --warmup 1 --runs 5 "build/release/zindra research 空气炸锅 >/dev/null 2>&1"
else
  echo "hyperfine not installed (apt-get install hyperfine) — skipping the whole-run timing" >&2
fi
