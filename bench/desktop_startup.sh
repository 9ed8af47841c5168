#!/bin/sh
# Start-up time and memory of the desktop window against the floor, a bare
# GTK window with a default WebKitGTK web view on one static page
# (bench/webview_floor.c), side by side on a private virtual display; and
# the window's start-up with a full history against an empty one.
#
#   bench/desktop_startup.sh BUILD_DIR [RUNS] [ARCHIVE.json...]
#
# BUILD_DIR must hold zindra, zindra-desktop and webview_floor (configure
# with -DZINDRA_BENCH=ON). Every home the window starts in has been through
# the first-run setup ("先看演示", typed with xdotool), so it opens on its
# main window: an empty one, and one per ARCHIVE (from bench/archive_gen.mjs)
# imported with `zindra cmd list_runs`, which opens on the newest run's report.
# Time: hyperfine over whole runs (start to exit) and the programs' own
# "ready in N ms": ours once the newest run's report (or the empty window)
# is on screen, the floor at its page's load-finished and at its first
# frame. Memory: PSS summed over the process tree (the program,
# WebKitNetworkProcess, WebKitWebProcess) from /proc/PID/smaps_rollup, read
# SETTLE seconds (default 10) after a demo research typed into a fresh
# window (through its setup; the run is checked to be in the history with
# `zindra cmd list_runs` first), idle after start with an empty and with the
# first archive's history, and for the floor after its page loaded. Each
# program's tree is gone before the next one starts.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
if [ "${ZINDRA_BENCH_ON_DISPLAY:-}" != 1 ]; then
  exec env ZINDRA_BENCH_ON_DISPLAY=1 "$root/tests/scripts/with_xvfb.sh" "$0" "$@"
fi

if [ "$#" -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [RUNS] [ARCHIVE.json...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
runs=${2:-10}
shift
[ "$#" -eq 0 ] || shift
settle=${SETTLE:-10}
zindra="$build/zindra"
ours="$build/zindra-desktop"
floor="$build/webview_floor"
for program in "$zindra" "$ours" "$floor"; do
  if [ ! -x "$program" ]; then
    echo "missing $program (build with -DZINDRA_BENCH=ON)" >&2
    exit 1
  fi
done
for tool in xdotool xclip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zindra-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
unset XDG_DATA_HOME XDG_CACHE_HOME
mkdir -p "$HOME"

load() { cut -d ' ' -f 1-3 /proc/loadavg; }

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

. "$root/tests/scripts/window_keys.sh"

# Types WORD into the window's keyword field (see type_word).
enter_word() {
  window=$(find_window '^Zindra$' 120) || return 1
  type_word "$window" "$1"
}

# A home whose window has been through the first-run setup, so that it opens
# on its main window; with an ARCHIVE, its runs imported as a first start
# does, each opened once so that it keeps its view. Fails unless the window then starts with its settings stored.
prepare_home() {
  home=$1
  mkdir -p "$home"
  if [ -n "${2:-}" ]; then
    mkdir -p "$home/.local/share/Zindra"
    cp "$2" "$home/.local/share/Zindra/archive.json"
    HOME="$home" "$zindra" cmd list_runs >/dev/null
    ZINDRA_BIN="$zindra" node "$here/history_home.mjs" keep-views "$home"
  fi
  HOME="$home" "$ours" >/dev/null 2>&1 &
  program=$!
  if ! enter_word setup; then
    echo "the window in $home never showed its keyword field" >&2
    exit 1
  fi
  # The settings reach the disk a moment after the change.
  sleep 2
  end_tree "$program"
  if ! HOME="$home" ZINDRA_SMOKE=1 "$ours" 2>/dev/null | grep -q '^stored settings: yes$'; then
    echo "the window in $home did not keep its settings past the setup" >&2
    exit 1
  fi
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
  echo "  $label (load $(load)):"
  tree_pss "$program"
  end_tree "$program"
}

nothing() { :; }

# Through the setup, then a demo research typed into the keyword field and
# started with Enter, as a seller starts one; returns once the run is in the
# history.
demo_research() {
  if ! enter_word "$RESEARCH_WORD"; then
    echo "the keyword field never held $RESEARCH_WORD" >&2
    exit 1
  fi
  xdotool key Return
  waited=0
  until HOME="$research_home" "$zindra" cmd list_runs 2>/dev/null | grep -q "\"keyword\":\"$RESEARCH_WORD\""; do
    waited=$((waited + 1))
    if [ "$waited" -ge 120 ]; then
      echo "the research of $RESEARCH_WORD was never recorded in the history" >&2
      exit 1
    fi
    sleep 1
  done
}

research_home="$scratch/research"
mkdir -p "$research_home"

echo "== preparing the homes (load $(load))"
empty_home="$scratch/empty"
prepare_home "$empty_home"
archives="$*"
full_homes=
n=0
for archive in "$@"; do
  n=$((n + 1))
  prepare_home "$scratch/full$n" "$archive"
  full_homes="$full_homes $scratch/full$n"
done

echo "== whole runs, start to exit, empty history (hyperfine, $runs runs; load $(load))"
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine -N --warmup 2 --runs "$runs" \
    -n "zindra-desktop (ZINDRA_SMOKE=1)" "env HOME=$empty_home ZINDRA_SMOKE=1 $ours" \
    -n "webview_floor" "$floor"
else
  echo "  (hyperfine is not installed; skipped)"
fi

echo "== start to ready, median of $runs taken in turns (the programs' own figure; load $(load))"
set -- "env HOME=$empty_home ZINDRA_SMOKE=1 $ours" "$floor" "$floor --first-frame"
for home in $full_homes; do set -- "$@" "env HOME=$home ZINDRA_SMOKE=1 $ours"; done
medians=$(ready_medians "$@")
set -- $medians
ours_empty=$1
echo "  zindra-desktop, empty history:            $1 ms"
echo "  webview_floor, page loaded:               $2 ms   (ratio $(echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'))"
echo "  webview_floor, page's first frame:        $3 ms   (ratio $(echo "$1 $3" | awk '{ printf "%.2f", $1 / $2 }'))"
shift 3
for archive in $archives; do
  echo "  zindra-desktop, history of $(basename "$archive"): $1 ms   (ratio to empty $(echo "$1 $ours_empty" | awk '{ printf "%.2f", $1 / $2 }'))"
  shift
done
echo "  (load $(load))"

echo "== memory, PSS of the process tree"
RESEARCH_WORD=${RESEARCH_WORD:-airfryer}
measure_memory "zindra-desktop, ${settle} s after a demo research of $RESEARCH_WORD" demo_research env HOME="$research_home" "$ours"
measure_memory "zindra-desktop, ${settle} s after start, idle, empty history" nothing env HOME="$empty_home" "$ours"
for archive in $archives; do
  measure_memory "zindra-desktop, ${settle} s after start, idle, on the newest run of $(basename "$archive")" \
    nothing env HOME="$scratch/full1" "$ours"
  break
done
measure_memory "webview_floor, ${settle} s after start (static page loaded)" nothing "$floor" --hold
