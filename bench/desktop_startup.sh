#!/bin/sh
# Start-up time and memory of the desktop window against the floor, a bare
# GTK window with a default WebKitGTK web view on one static page
# (bench/webview_floor.c), side by side on a private virtual display.
#
#   bench/desktop_startup.sh BUILD_DIR [RUNS]
#
# BUILD_DIR must hold zindra-desktop and webview_floor (configure with
# -DZINDRA_BENCH=ON). Time: hyperfine over whole runs (start to exit) and the
# programs' own "ready in N ms": ours at the interface's first frame, the
# floor at its page's load-finished and, alike to ours, at its first frame.
# Memory: PSS summed over the process tree (the program,
# WebKitNetworkProcess, WebKitWebProcess) from /proc/PID/smaps_rollup,
# read SETTLE seconds (default 10) after a demo research typed into the window
# with xdotool, after start with the window idle, and for the floor after its
# page loaded. Each program's tree is gone before the next one starts.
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

# "ready in N ms" of RUNS starts of each command given (one shell word
# each), taken in turns so that a change in the machine's load weighs on all
# alike; prints each command's median.
ready_medians() {
  i=0
  for command in "$@"; do : >"$scratch/ready.$i"; i=$((i + 1)); done
  run=0
  while [ "$run" -lt "$runs" ]; do
    i=0
    for command in "$@"; do
      $command 2>/dev/null | sed -n 's/^ready in \([0-9]*\) ms$/\1/p' >>"$scratch/ready.$i"
      i=$((i + 1))
    done
    run=$((run + 1))
  done
  i=0
  for command in "$@"; do
    median <"$scratch/ready.$i"
    i=$((i + 1))
  done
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
  for member in $(tree_pids "$1"); do
    kb=$(awk '/^Pss:/ { print $2 }' /proc/"$member"/smaps_rollup 2>/dev/null || true)
    name=$(cat /proc/"$member"/comm 2>/dev/null || echo "?")
    [ -n "$kb" ] || continue
    printf '    %-18s %8d kB\n' "$name" "$kb"
    total=$((total + kb))
  done
  printf '    %-18s %8d kB\n' "total" "$total"
}

# Ends a program and its web processes, and waits until all are gone: the web
# processes outlive a killed parent for a while, and any left over would share
# the next program's library pages and lower its PSS.
end_tree() {
  members=$(tree_pids "$1")
  kill $members 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  for member in $members; do
    while kill -0 "$member" 2>/dev/null; do sleep 0.1; done
  done
}

# The memory of a program's tree SETTLE seconds after ACTION ran in it.
measure_memory() {
  label=$1
  action=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  program=$!
  "$action"
  sleep "$settle"
  echo "  $label:"
  tree_pss "$program"
  end_tree "$program"
}

nothing() { :; }

# Types a word into the window's keyword field (it has the keyboard when the
# interface opens) and presses Enter, as a seller starts a demo research.
demo_research() {
  window=$(xdotool search --sync --name '^Zindra$' | head -n 1)
  sleep 3
  xdotool windowfocus --sync "$window"
  xdotool type --delay 40 "$RESEARCH_WORD"
  xdotool key Return
}

echo "== whole runs, start to exit (hyperfine, $runs runs)"
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine -N --warmup 2 --runs "$runs" \
    -n "zindra-desktop (ZINDRA_SMOKE=1)" "env ZINDRA_SMOKE=1 $ours" \
    -n "webview_floor" "$floor"
else
  echo "  (hyperfine is not installed; skipped)"
fi

echo "== start to ready, median of $runs taken in turns (the programs' own figure)"
set -- $(ready_medians "env ZINDRA_SMOKE=1 $ours" "$floor" "$floor --first-frame")
echo "  zindra-desktop, interface's first frame:  $1 ms"
echo "  webview_floor, page loaded:               $2 ms   (ratio $(echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'))"
echo "  webview_floor, page's first frame:        $3 ms   (ratio $(echo "$1 $3" | awk '{ printf "%.2f", $1 / $2 }'))"

echo "== memory, PSS of the process tree"
RESEARCH_WORD=${RESEARCH_WORD:-空气炸锅}
if command -v xdotool >/dev/null 2>&1; then
  measure_memory "zindra-desktop, ${settle} s after a demo research of $RESEARCH_WORD" demo_research "$ours"
else
  echo "  (xdotool is not installed: no research is typed in)"
fi
measure_memory "zindra-desktop, ${settle} s after start, idle" nothing "$ours"
measure_memory "webview_floor, ${settle} s after start (static page loaded)" nothing "$floor" --hold
