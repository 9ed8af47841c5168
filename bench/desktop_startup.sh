#!/bin/sh
# Start-up time and memory of the desktop window against the floor, a bare
# GTK window with a default WebKitGTK web view on one static page
# (bench/webview_floor.c), side by side on a private virtual display.
#
#   bench/desktop_startup.sh BUILD_DIR [RUNS]
#
# BUILD_DIR must hold zindra-desktop and webview_floor (configure with
# -DZINDRA_BENCH=ON). Time: hyperfine over whole runs (start to exit) and the
# programs' own "ready in N ms" (start to first frame of the interface, or to
# the floor's load-finished). Memory: PSS summed over the process tree (the
# program, WebKitNetworkProcess, WebKitWebProcess) from /proc/PID/smaps_rollup,
# read SETTLE seconds after start (default 10), with the window idle: ours
# after the interface is ready, before any research.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
if [ "${ZINDRA_BENCH_ON_DISPLAY:-}" != 1 ]; then
  exec env ZINDRA_BENCH_ON_DISPLAY=1 "$root/tests/scripts/with_xvfb.sh" "$0" "$@"
fi

if [ "$#" -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [RUNS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
runs=${2:-10}
settle=${SETTLE:-10}
ours="$build/zindra-desktop"
floor="$build/webview_floor"
for program in "$ours" "$floor"; do
  if [ ! -x "$program" ]; then
    echo "missing $program (build with -DZINDRA_BENCH=ON)" >&2
    exit 1
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zindra-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
unset XDG_DATA_HOME XDG_CACHE_HOME
mkdir -p "$HOME"

# The median of the numbers on standard input.
median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# "ready in N ms" of RUNS starts of a program, as a median.
ready_median() {
  i=0
  : >"$scratch/ready"
  while [ "$i" -lt "$runs" ]; do
    "$@" 2>/dev/null | sed -n 's/^ready in \([0-9]*\) ms$/\1/p' >>"$scratch/ready"
    i=$((i + 1))
  done
  median <"$scratch/ready"
}

tree_pids() {
  echo "$1"
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    tree_pids "$child"
  done
}

# PSS in kB of a process and its descendants, one line per process, then the sum.
tree_pss() {
  total=0
  for pid in $(tree_pids "$1"); do
    kb=$(awk '/^Pss:/ { print $2 }' /proc/"$pid"/smaps_rollup 2>/dev/null || true)
    name=$(cat /proc/"$pid"/comm 2>/dev/null || echo "?")
    [ -n "$kb" ] || continue
    printf '    %-18s %8d kB\n' "$name" "$kb"
    total=$((total + kb))
  done
  printf '    %-18s %8d kB\n' "total" "$total"
}

measure_memory() {
  label=$1
  shift
  "$@" >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  echo "  $label:"
  tree_pss "$pid"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 1
}

echo "== whole runs, start to exit (hyperfine, $runs runs)"
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine -N --warmup 2 --runs "$runs" \
    -n "zindra-desktop (ZINDRA_SMOKE=1)" "env ZINDRA_SMOKE=1 $ours" \
    -n "webview_floor" "$floor"
else
  echo "  (hyperfine is not installed; skipped)"
fi

echo "== start to ready, median of $runs (the programs' own figure)"
echo "  zindra-desktop: $(ready_median env ZINDRA_SMOKE=1 "$ours") ms"
echo "  webview_floor:  $(ready_median "$floor") ms"

echo "== memory, PSS ${settle} s after start, idle"
measure_memory "zindra-desktop (interface ready, no research run)" "$ours"
measure_memory "webview_floor (static page loaded)" "$floor" --hold
