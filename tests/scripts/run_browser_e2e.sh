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
# npm writes node_modules/.package-lock.json on every install, so it dates the
# installed tree. Tests started in parallel take turns, and each looks again
# once it holds the lock: a second `npm ci` would pull the packages out from
# under a test already running.
stale() {
  [[ ! -f "$here/node_modules/.package-lock.json" || "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]]
}
if stale; then
  exec 9>/tmp/zindra-e2e-install.lock
  flock 9
  if stale; then (cd "$here" && npm ci --no-audit --no-fund >&2); fi
  flock -u 9
  exec 9>&-
fi
exec node "$here/${1:-browser_mode.mjs}"
