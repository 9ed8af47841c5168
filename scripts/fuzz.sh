#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a while, each on its seed
# corpus (tests/fuzz/corpus/NAME). A crash leaves its input in build/fuzz/.
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
dir=$(cd "$1" && pwd)
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
for src in "$root"/tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus="$root/tests/fuzz/corpus/${name%_fuzz}"
  work="$dir/corpus-$name"
  mkdir -p "$work"
  echo "fuzz: $name for ${seconds}s" >&2
  (cd "$dir" && "./$name" -max_total_time="$seconds" -max_len=100000 -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 "$work" "$corpus")
done
