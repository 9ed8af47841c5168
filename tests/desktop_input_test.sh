#!/bin/sh
# The desktop window driven as a user drives it, with synthetic keyboard and
# mouse input on whatever display DISPLAY names (run it under
# tests/scripts/with_xvfb.sh): the window asks for its minimum size, the
# first-run setup leads into the demo, text fields copy and paste through the
# clipboard, a research started with Enter (word pack, countdown, report)
# ends in a brief saved through the save dialog, and the history the window
# shares with the terminal opens on the newest run at the next start.
#
#   desktop_input_test.sh ZINDRA_BINARY
set -eu

if [ "$#" -ne 1 ]; then
  echo "usage: $0 ZINDRA_BINARY" >&2
  exit 2
fi
zindra=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool xclip xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "desktop_input_test: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done
export LSAN_OPTIONS="suppressions=$here/desktop_lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="suppressions=$here/desktop_ubsan.supp:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# WebKit under a virtual display on a busy two-core machine, in a sanitizer
# build, can take a while.
limit=180

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zindra-input-test-XXXXXX")
app=
cleanup() {
  if [ -n "$app" ]; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
mkdir -p "$HOME"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

. "$here/scripts/window_keys.sh"

# The end of the program's error output, without the session bus's chatter.
show_errors() {
  echo "--- the program's stderr:" >&2
  grep -v -e 'dbus-daemon' -e 'SpiRegistry' "$scratch/err" | tail -n 40 >&2 || true
}

# Fails the run at once, with the program's error output, if it has ended.
require_running() {
  if ! kill -0 "$app" 2>/dev/null || [ "$(ps -o stat= -p "$app" 2>/dev/null | cut -c1)" = Z ]; then
    echo "FAIL: the program ended before: $1" >&2
    show_errors
    exit 1
  fi
}

briefs="$scratch/briefs"
mkdir -p "$briefs"
(cd "$briefs" && exec "$zindra" >"$scratch/out" 2>"$scratch/err") &
app=$!
window=$(find_window '^Zindra$' "$limit") || true
if [ -z "$window" ]; then
  echo "FAIL: no window named Zindra appeared" >&2
  show_errors
  exit 1
fi

# 1. The window tells the window manager it may not shrink below 960x680
# (the hints can follow the window's name by a moment).
hinted=
tries=0
while [ "$tries" -lt 30 ]; do
  if xprop -id "$window" WM_NORMAL_HINTS | grep -q 'program specified minimum size: 960 by 680'; then
    hinted=yes
    break
  fi
  tries=$((tries + 1))
  sleep 1
done
if [ -n "$hinted" ]; then
  echo "ok: minimum size 960x680"
else
  fail "the window does not ask for a 960x680 minimum"
  xprop -id "$window" WM_NORMAL_HINTS >&2
fi

# Types WORD into the keyword field (a click into the toolbar's middle, where
# the field is) and copies it back out; true once the clipboard holds WORD.
# Types into the window's keyword field, giving up once the window has gone.
type_into_field() { type_word "$window" "$1" require_running; }

# 2. Through the setup into the window, then copy: a word typed into the
# keyword field, selected and copied, is on the clipboard.
if type_into_field "sunscreen"; then
  echo "ok: through the setup, a word typed into the keyword field was copied"
else
  fail "the clipboard never held the word typed into the keyword field (it holds: $(clipboard))"
fi

# 3. Paste: text put on the clipboard by another program, pasted twice into
# the field, then copied back out.
require_running "pasting"
printf 'abc' | xclip -i -selection clipboard
sleep 0.3
xdotool key ctrl+a ctrl+v ctrl+v ctrl+a ctrl+c
sleep 0.3
if [ "$(clipboard)" = "abcabc" ]; then
  echo "ok: text from another program was pasted"
else
  fail "pasting twice then copying gave '$(clipboard)', not 'abcabc'"
fi

# 4. Research and save: Enter starts a demo research, which expands the word
# into a pack, counts three seconds down and shows the report; then the
# status bar's save button (left of "活动" at the window's lower right; it
# shows once a report is there), then the dialog's suggested name accepted
# in the folder the dialog opens on, the one the program was started from.
type_into_field "airfryer" || fail "the keyword field never held airfryer"
started=$(date +%s)
xdotool key Return
eval "$(xdotool getwindowgeometry --shell "$window")"
dialog=
tries=0
while [ -z "$dialog" ] && [ "$tries" -lt 30 ]; do
  sleep 2
  require_running "the save dialog opened"
  xdotool mousemove --window "$window" $((WIDTH - 82)) $((HEIGHT - 20)) click 1
  dialog=$(find_window '^保存为 Markdown$' 5) || true
  tries=$((tries + 1))
done
if [ -z "$dialog" ]; then
  fail "the save dialog did not open"
else
  # Keys sent while the dialog is still settling are lost: Return again until
  # the dialog has gone.
  tries=0
  while xdotool search --name '^保存为 Markdown$' >/dev/null 2>&1 && [ "$tries" -lt 30 ]; do
    sleep 1
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key Return
    tries=$((tries + 1))
  done
  waited=0
  while [ -z "$(ls "$briefs")" ] && [ "$waited" -lt 30 ]; do
    sleep 1
    waited=$((waited + 1))
  done
  saved=$(ls "$briefs" | head -n 1)
  took=$(($(date +%s) - started))
  if [ -n "$saved" ] && [ "$took" -lt 3 ]; then
    fail "the brief came after ${took}s, too soon for the three-second countdown"
  elif [ -n "$saved" ] && [ "$saved" = "Zindra-MY-airfryer.md" ] && grep -q 'Zindra brief：airfryer · 马来西亚' "$briefs/$saved"; then
    echo "ok: the research ran through its countdown (${took}s) and the brief was saved through the dialog as $saved"
  else
    fail "no brief was saved into $briefs (it holds: $(ls "$briefs"))"
  fi
fi

# 5. Every front door shares one history: a research recorded from the
# terminal while the window is open is kept beside the window's, and the
# next start of the window opens on the newest run (its word in the field).
require_running "a second front door recorded a run"
if ! "$zindra" cmd run_research '{"runId":"terminal","keyword":"sunscreen","country":"SG"}' >/dev/null 2>"$scratch/cmd-err"; then
  fail "zindra cmd run_research failed beside the window: $(tail -n 3 "$scratch/cmd-err")"
fi
listed=$("$zindra" cmd list_runs 2>/dev/null || true)
case "$listed" in
  *'"keyword":"sunscreen"'*'"keyword":"airfryer"'*) echo "ok: the history holds the terminal's run above the window's" ;;
  *) fail "the history does not hold both runs: $listed" ;;
esac
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
(cd "$briefs" && exec "$zindra" >"$scratch/out" 2>"$scratch/err") &
app=$!
window=$(find_window '^Zindra$' "$limit") || true
shown=
tries=0
while [ -n "$window" ] && [ "$tries" -lt 60 ]; do
  require_running "reopening on the newest run"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH / 2)) 26 click 1
  shown=$(copy_selection)
  [ "$shown" = "sunscreen" ] && break
  tries=$((tries + 1))
  sleep 2
done
if [ "$shown" = "sunscreen" ]; then
  echo "ok: the window reopened on the newest run"
else
  fail "after a restart the keyword field holds '$shown', not the newest run's word"
fi

[ "$failures" -eq 0 ] || show_errors
passed=$((5 - failures))
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
