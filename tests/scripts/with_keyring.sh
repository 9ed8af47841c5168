#!/bin/sh
# Runs a command against a throw-away Secret Service: a private D-Bus session
# with its own GNOME Keyring, whose files live in a scratch directory that is
# removed afterwards. The developer's own keyring is never reached.
#
#   with_keyring.sh COMMAND [ARGS...]
#
# The command sees ZINDRA_TEST_KEYRING=1. Exits non-zero, without running the
# command, when the keyring cannot be started and unlocked.
set -eu

if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "with_keyring: $tool is not installed" >&2
    exit 1
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zindra-keyring-XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -m 700 "$scratch/run"

HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
XDG_RUNTIME_DIR="$scratch/run" dbus-run-session -- sh -c '
  set -eu
  # An empty password on stdin creates the default "login" collection,
  # unlocked, so that storing never asks for a password.
  printf "\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # The daemon takes its bus name a moment later. Asking the service before
  # then would have the bus start a second, empty keyring.
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ]; then
      echo "with_keyring: the keyring daemon did not come up" >&2
      exit 1
    fi
    sleep 0.1
  done
  locked=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets \
    /org/freedesktop/secrets/aliases/default org.freedesktop.DBus.Properties.Get \
    string:org.freedesktop.Secret.Collection string:Locked 2>&1 || true)
  case "$locked" in
    *"boolean false"*) ;;
    *) echo "with_keyring: no unlocked default keyring: $locked" >&2; exit 1 ;;
  esac
  ZINDRA_TEST_KEYRING=1 "$@"
' with_keyring "$@"
