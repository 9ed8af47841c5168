#!/bin/sh
# The desktop window driven as a user drives it, with synthetic keyboard and
# mouse input on whatever display DISPLAY names (run it under
# tests/scripts/with_xvfb.sh): the window asks for its minimum size, text
# fields copy and paste through the clipboard, and a brief is saved through
# the save dialog.
#
#   desktop_input_test.sh ZINDRA_BINARY
set -eu

if [ "$#" -ne 1 ]; then
  echo "usage: $0 ZINDRA_BINARY" >&2
  exit 2
fi
zindra=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool xclip xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "desktop_input_test: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done
export LSAN_OPTIONS="suppressions=$here/desktop_lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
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

clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }

"$zindra" >"$scratch/out" 2>"$scratch/err" &
app=$!
window=$(timeout "$limit" xdotool search --sync --name '^Zindra$' | head -n 1) || true
if [ -z "$window" ]; then
  echo "FAIL: no window named Zindra appeared" >&2
  cat "$scratch/err" >&2
  exit 1
fi

# 1. The window tells the window manager it may not shrink below 960x680.
if xprop -id "$window" WM_NORMAL_HINTS | grep -q 'program specified minimum size: 960 by 680'; then
  echo "ok: minimum size 960x680"
else
  fail "the window does not ask for a 960x680 minimum"
  xprop -id "$window" WM_NORMAL_HINTS >&2
fi

# 2. Copy: the keyword field has the keyboard once the interface is up, so a
# word typed there, selected and copied lands on the clipboard. Keys sent
# before the page is up are lost, hence the tries.
word="防晒霜"
copied=
tries=0
while [ "$tries" -lt 60 ]; do
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 30 "$word"
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.3
  if [ "$(clipboard)" = "$word" ]; then
    copied=yes
    break
  fi
  tries=$((tries + 1))
  sleep 1
done
if [ -n "$copied" ]; then
  echo "ok: a word typed into the keyword field was copied"
else
  fail "the clipboard never held the word typed into the keyword field (it holds: $(clipboard))"
fi

# 3. Paste: text put on the clipboard by another program, pasted twice into
# the field, then copied back out.
printf 'abc' | xclip -i -selection clipboard
sleep 0.3
xdotool key --clearmodifiers ctrl+a ctrl+v ctrl+v ctrl+a ctrl+c
sleep 0.3
if [ "$(clipboard)" = "abcabc" ]; then
  echo "ok: text from another program was pasted"
else
  fail "pasting twice then copying gave '$(clipboard)', not 'abcabc'"
fi

# 4. Save: a demo research, then the status bar's save button (its last
# button, at the window's lower right), then a file name typed into the save
# dialog.
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 30 "空气炸锅"
xdotool key Return
sleep 8
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 82)) $((HEIGHT - 20)) click 1
dialog=$(timeout 60 xdotool search --sync --name '^保存为 Markdown$' | head -n 1) || true
saved="$scratch/saved brief.md"
if [ -z "$dialog" ]; then
  fail "the save dialog did not open"
else
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$saved"
  xdotool key Return
  waited=0
  while [ ! -s "$saved" ] && [ "$waited" -lt 30 ]; do
    sleep 1
    waited=$((waited + 1))
  done
  if grep -q '空气炸锅' "$saved" 2>/dev/null; then
    echo "ok: the brief was saved through the dialog"
  else
    fail "no brief was saved at $saved"
  fi
fi

passed=$((4 - failures))
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
