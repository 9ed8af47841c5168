#!/usr/bin/env bash
# Runs one browser end-to-end test (the .mjs file in tests/e2e named as the
# first argument, default browser_mode.mjs): installs playwright-core from the
# lock file in tests/e2e when needed, then drives Debian's chromium against
# `zindra serve`. Fails, never skips, when node or chromium is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/../e2e" && pwd)"
command -v node >/dev/null || { echo "run_browser_e2e: node is not installed" >&2; exit 1; }
command -v npm >/dev/null || { echo "run_browser_e2e: npm is not installed" >&2; exit 1; }
[[ -x "${ZINDRA_CHROMIUM:-/usr/bin/chromium}" ]] || { echo "run_browser_e2e: chromium is not installed" >&2; exit 1; }
if [[ ! -f "$here/node_modules/.package-lock.json" || "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]]; then
  (cd "$here" && flock /tmp/zindra-e2e-install.lock npm ci --no-audit --no-fund >&2)
fi
exec node "$here/${1:-browser_mode.mjs}"
