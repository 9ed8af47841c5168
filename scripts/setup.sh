#!/usr/bin/env bash
# Installs the Debian packages Zindra builds and tests with, skipping those
# already installed. Usage: scripts/setup.sh [extra-package ...]
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libicu-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libsecret-1-dev libcpp-httplib-dev libbrotli-dev libsqlite3-dev
  gnome-keyring dbus dbus-daemon
  libgtk-3-dev libwebkit2gtk-4.1-dev xvfb xauth fonts-noto-cjk fonts-noto-color-emoji
  xdotool xclip x11-utils
  chromium util-linux
  "$@"
)
# The UI is built with Node.js; a machine that has its own Node.js (with npm)
# keeps it, anything else gets Debian's.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]} > 0)); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null; then sudo=(sudo); else
      echo "setup: need root or sudo to install: ${missing[*]}" >&2
      exit 1
    fi
  fi
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if ((node_major < 20)); then
  echo "setup: the UI build needs Node.js 20 or newer; this machine has $(node --version 2>/dev/null || echo none)" >&2
  exit 1
fi
