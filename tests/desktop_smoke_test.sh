#!/bin/sh
# The desktop window end to end, on whatever display DISPLAY names (run it
# under tests/scripts/with_xvfb.sh): it starts and reports ready, it writes a
# picture of itself, and what the interface keeps in local storage is still
# there at the next start.
#
#   desktop_smoke_test.sh ZINDRA_BINARY
set -eu

if [ "$#" -ne 1 ]; then
  echo "usage: $0 ZINDRA_BINARY" >&2
  exit 2
fi
zindra=$1
here=$(cd "$(dirname "$0")" && pwd)
# Sanitizer builds: leaks of the system's GTK and WebKit stack are not ours.
export LSAN_OPTIONS="suppressions=$here/desktop_lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="suppressions=$here/desktop_ubsan.supp:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# WebKit under a virtual display on a busy two-core machine can take a while.
limit=180

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zindra-desktop-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
mkdir -p "$HOME"
webview="$HOME/.local/share/Zindra/webview"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the binary with a time limit; its output goes to $scratch/out and
# $scratch/err, its exit status to $status.
run() {
  status=0
  timeout "$limit" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
}

show_run() {
  echo "--- exit status $status; stdout:" >&2
  cat "$scratch/out" >&2
  echo "--- stderr:" >&2
  cat "$scratch/err" >&2
}

# 1. A first start reports ready, with nothing stored from before.
run env ZINDRA_SMOKE=1 "$zindra"
if [ "$status" -ne 0 ] || ! grep -Eq '^ready in [0-9]+ ms$' "$scratch/out"; then
  fail "the first start did not report ready"
  show_run
elif ! grep -qx 'stored settings: no' "$scratch/out"; then
  fail "a fresh home already had stored settings"
  show_run
else
  echo "ok: first start, $(grep '^ready in' "$scratch/out")"
fi

# 2. The interface saved its settings into the web view's storage under the
# data directory, and they were on disk when the process ended.
if grep -rqa 'zindra.ui.settings' "$webview" 2>/dev/null; then
  echo "ok: the settings are in $webview"
else
  fail "no local storage holding zindra.ui.settings under $webview"
  find "$webview" -type f >&2 2>/dev/null || true
fi

# 3. The next start finds them before the interface writes anything.
run env ZINDRA_SMOKE=1 "$zindra"
if [ "$status" -ne 0 ] || ! grep -qx 'stored settings: yes' "$scratch/out"; then
  fail "the second start did not find the stored settings"
  show_run
else
  echo "ok: second start found the stored settings"
fi

# 4. A screenshot is a PNG of the whole 1280x860 window.
shot="$scratch/shot.png"
run "$zindra" --screenshot "$shot"
if [ "$status" -ne 0 ] || [ ! -s "$shot" ]; then
  fail "no screenshot was written"
  show_run
else
  # The signature, then the IHDR chunk: width and height, 4 bytes each, big
  # endian, at offsets 16 and 20.
  signature=$(od -An -tx1 -N8 "$shot" | tr -d ' \n')
  width=$(od -An -tu1 -j16 -N4 "$shot" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  height=$(od -An -tu1 -j20 -N4 "$shot" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  if [ "$signature" != "89504e470d0a1a0a" ]; then
    fail "the screenshot is not a PNG (starts with $signature)"
  elif [ "$width" != 1280 ] || [ "$height" != 860 ]; then
    fail "the screenshot is ${width}x${height}, not 1280x860"
  else
    echo "ok: screenshot ${width}x${height}"
  fi
fi

# 5. Without a display the window cannot start, and says so.
run env -u DISPLAY -u WAYLAND_DISPLAY ZINDRA_SMOKE=1 "$zindra"
if [ "$status" -ne 1 ] || ! grep -q '^error while running Zindra: cannot open display' "$scratch/err"; then
  fail "starting without a display did not fail as expected"
  show_run
else
  echo "ok: no display -> $(head -n 1 "$scratch/err")"
fi

passed=$((5 - failures))
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
