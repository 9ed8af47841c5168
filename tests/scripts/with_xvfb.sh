#!/bin/sh
# Runs a command on a private virtual display: an Xvfb server on a free
# display number, reachable only through its local socket and only with a
# fresh cookie, inside a private D-Bus session. The server is stopped
# afterwards, whatever the command does.
#
#   with_xvfb.sh COMMAND [ARGS...]
#
# Exits non-zero, without running the command, when the display cannot be
# started: a test run on it never passes by being skipped.
set -eu

if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
for tool in Xvfb xauth dbus-run-session; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "with_xvfb: $tool is not installed" >&2
    exit 1
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zindra-xvfb-XXXXXX")
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
# The server accepts every cookie in its file whatever display it names; the
# number is only known once the server has picked it.
: >"$scratch/server-auth"
xauth -q -f "$scratch/server-auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"

# -displayfd makes the server pick a free number itself and write it to the
# given descriptor once it listens, so there is no race for a number.
Xvfb -displayfd 3 -nolisten tcp -auth "$scratch/server-auth" -screen 0 1920x1200x24 \
  3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!

tries=0
until [ -s "$scratch/display" ] && grep -q '^[0-9][0-9]*$' "$scratch/display"; do
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "with_xvfb: Xvfb did not start:" >&2
    cat "$scratch/xvfb.log" >&2
    xvfb_pid=
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -ge 300 ]; then
    echo "with_xvfb: Xvfb did not report a display within 30 s" >&2
    exit 1
  fi
  sleep 0.1
done
display=":$(cat "$scratch/display")"
: >"$scratch/client-auth"
xauth -q -f "$scratch/client-auth" add "$display" MIT-MAGIC-COOKIE-1 "$cookie"
mkdir -m 700 "$scratch/runtime"

status=0
DISPLAY="$display" XAUTHORITY="$scratch/client-auth" XDG_RUNTIME_DIR="$scratch/runtime" \
  WAYLAND_DISPLAY= GDK_BACKEND=x11 NO_AT_BRIDGE=1 dbus-run-session -- "$@" || status=$?
exit "$status"
